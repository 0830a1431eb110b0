// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_dialog_panel.h"

namespace vx {

VxDialogPanel::VxDialogPanel(const std::string& title, int contentWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), title_(title) {
  get_style_context()->add_class("vx-dialog");
  title_.get_style_context()->add_class("vx-dialog-title");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_max_width_chars(1);  // wraps at the panel's width instead of widening it
  content_.get_style_context()->add_class("vx-dialog-content");
  content_.set_size_request(contentWidth, -1);
  pack_start(title_, false, false);
  pack_start(content_, false, false);
  actions_.pack_start(leading_, false, false);
  actions_.pack_end(trailing_, false, false);
  pack_start(actions_, false, false);
  // Covers only the widgets packed so far, so addAction and addLeading show each later button
  // themselves.
  show_all();
}

void VxDialogPanel::addAction(Gtk::Widget& action) {
  // Packing from the start inside the end-aligned group keeps the order of the calls: the last
  // action added sits rightmost.
  trailing_.pack_start(action, false, false);
  action.show();
}

void VxDialogPanel::addLeading(Gtk::Widget& action) {
  leading_.pack_start(action, false, false);
  action.show();
}

}  // namespace vx
