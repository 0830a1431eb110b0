// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_text_button.h"

namespace vx {

// Runs a stored action on click and ties the button's sensitivity to having one. The click handler
// reads action_ anew at each press, so setAction() can swap the action without reconnecting, and
// an empty one disables the button.
VxTextButton::VxTextButton(const std::string& label, Action action, Tone tone) : Gtk::Button(label) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("vx-text-button");
  set_valign(Gtk::ALIGN_CENTER);
  signal_clicked().connect([this] {
    // A copy: the action may replace itself or destroy this button.
    if (auto action = action_) action();
  });
  setTone(tone);
  setAction(std::move(action));
}

void VxTextButton::setAction(Action action) {
  action_ = std::move(action);
  set_sensitive(static_cast<bool>(action_));
}

void VxTextButton::setTone(Tone tone) {
  tone_ = tone;
  auto style = get_style_context();
  // Both classes go first, so that the old tone does not linger; brand has no class of its own.
  style->remove_class("vx-tone-danger");
  style->remove_class("vx-tone-muted");
  if (tone == Tone::danger) style->add_class("vx-tone-danger");
  if (tone == Tone::muted) style->add_class("vx-tone-muted");
}

}  // namespace vx
