// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_centered.h"

namespace vx {

VxCentered::VxCentered(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  content.set_halign(Gtk::ALIGN_CENTER);
  content.set_valign(Gtk::ALIGN_CENTER);
  content.property_margin() = 24;
  pack_start(content, true, true);
  content.show();
  set_hexpand(true);
  set_vexpand(true);
}

}  // namespace vx
