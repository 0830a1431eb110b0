// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_switch_row.h"

#include <atkmm/object.h>

namespace vx {

// Reports the user's switching through changed_ and keeps changes made by setActive() quiet. GTK
// announces a new active value whoever made it, so the handler tells the two apart by silent_. The
// title serves twice, as the visible label and as the switch's accessible name, and setTitle()
// keeps both equal.
VxSwitchRow::VxSwitchRow(const std::string& title, Changed changed)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16), title_(title), changed_(std::move(changed)) {
  get_style_context()->add_class("vx-switch-row");
  title_.get_style_context()->add_class("vx-switch-title");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  subtitle_.get_style_context()->add_class("vx-body-small");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  // Keeps the empty subtitle hidden through show_all(), here or from a parent; setSubtitle() sets
  // its visibility directly.
  subtitle_.set_no_show_all(true);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(title_, false, false);
  texts_.pack_start(subtitle_, false, false);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.get_accessible()->set_name(title);
  pack_start(texts_, true, true);
  pack_end(switch_, false, false);
  switch_.property_active().signal_changed().connect([this] {
    if (!silent_ && changed_) changed_(switch_.get_active());
  });
  show_all();
}

void VxSwitchRow::setTitle(const std::string& title) {
  title_.set_text(title);
  switch_.get_accessible()->set_name(title);
}

void VxSwitchRow::setSubtitle(const std::string& subtitle) {
  subtitle_.set_text(subtitle);
  subtitle_.set_visible(!subtitle.empty());
}

void VxSwitchRow::setActive(bool on) {
  if (switch_.get_active() == on) return;
  // The handler runs inside set_active(), so the flag must be up before that call and down after
  // it.
  silent_ = true;
  switch_.set_active(on);
  silent_ = false;
}

}  // namespace vx
