// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_empty.h"

namespace vx {

VxEmpty::VxEmpty(const std::string& text, VxIconKind icon)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), icon_(icon, 36), label_(text) {
  get_style_context()->add_class("vx-empty");
  // The margin lies outside the widget's own allocation, so it also adds to the space requested
  // from the parent.
  property_margin() = 32;
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_line_wrap(true);
  pack_start(icon_, false, false);
  pack_start(label_, false, false);
  show_all();
}

}  // namespace vx
