// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/settings_column.h"

namespace vx {

void SettingsColumn::on_size_allocate(Gtk::Allocation& allocation) {
  if (allocation.get_width() > kMaxWidth) {
    allocation.set_x(allocation.get_x() + (allocation.get_width() - kMaxWidth) / 2);
    allocation.set_width(kMaxWidth);
  }
  Gtk::Box::on_size_allocate(allocation);
}

}  // namespace vx
