// SPDX-License-Identifier: GPL-3.0-or-later
// VxEmpty: the centred empty state: a 36-unit icon in textMuted, 10 units,
// then the text centred in textMuted, with 32 units of free space around.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/ui/common/vx_icon.h"

namespace vx {

class VxEmpty : public Gtk::Box {
 public:
  VxEmpty(const std::string& text, VxIconKind icon);

  Gtk::Label& label() { return label_; }
  VxIcon& icon() { return icon_; }

 private:
  VxIcon icon_;
  Gtk::Label label_;
};

}  // namespace vx
