// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/choice_row.h"

namespace vx {

ChoiceRow::ChoiceRow(const std::string& text, bool checked, std::function<void(bool)> changed)
    : label_(text), changed_(std::move(changed)) {
  set_name("vx-choice-row");
  get_style_context()->add_class("vx-choice-row");
  set_visible_window(false);
  // The row's input window lies above the box: a click on the box reaches
  // the row alone, which flips once (the box flipping by itself as well
  // undid the row's flip). Keys and assistive technology still act on the
  // box directly.
  set_above_child(true);
  add_events(Gdk::BUTTON_RELEASE_MASK);
  box_.set_active(checked);
  box_.set_valign(Gtk::ALIGN_CENTER);
  box_.get_accessible()->set_name(text);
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
  if (event->button != 1) return false;
  flip();
  return true;
}

}  // namespace vx
