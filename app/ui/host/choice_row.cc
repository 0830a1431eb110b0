// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/choice_row.h"

namespace vx {

ChoiceRow::ChoiceRow(const std::string& text, bool checked, std::function<void(bool)> changed)
    : label_(text), changed_(std::move(changed)) {
  set_name("vx-choice-row");
  get_style_context()->add_class("vx-choice-row");
  set_visible_window(false);
  add_events(Gdk::BUTTON_RELEASE_MASK);
  box_.set_active(checked);
  box_.set_valign(Gtk::ALIGN_CENTER);
  box_.signal_toggled().connect([this] {
    if (changed_) changed_(box_.get_active());
  });
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  row_.set_margin_top(4);
  row_.set_margin_bottom(4);
  row_.pack_start(box_, Gtk::PACK_SHRINK);
  row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(row_);
  show_all();
}

bool ChoiceRow::on_button_release_event(GdkEventButton* event) {
  // A click on the box itself is the box's own; a click on the text flips it.
  if (event->button != 1) return false;
  flip();
  return true;
}

}  // namespace vx
