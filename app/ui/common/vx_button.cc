// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_button.h"

namespace vx {

VxButton::VxButton(const std::string& variantClass, const std::string& label, Action action,
                   std::optional<VxIconKind> icon, bool fillWidth)
    : VxPressable(true, true), label_(label), action_(std::move(action)) {
  setContent(button_);
  auto style = button_.get_style_context();
  style->add_class("vx-button");
  style->add_class(variantClass);
  inner_.set_halign(Gtk::ALIGN_CENTER);
  if (icon) {
    icon_ = std::make_unique<VxIcon>(*icon, 16);
    inner_.pack_start(*icon_, false, false);
  }
  label_.set_single_line_mode(true);
  // A label too long for its space is cut with an ellipsis.
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  inner_.pack_start(label_, false, false);
  button_.add(inner_);
  button_.show_all();
  button_.signal_clicked().connect([this] {
    if (acceptsPress() && action_) {
      auto action = action_;  // the action may replace or destroy the button
      action();
    }
  });
  set_hexpand(fillWidth);
  set_halign(fillWidth ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  // Inside this constructor the call resolves to VxButton::acceptsPress(); a subclass that
  // overrides it has to refresh again in its own constructor.
  refreshSensitivity();
}

void VxButton::setLabel(const std::string& label) { label_.set_text(label); }

void VxButton::setAction(Action action) {
  action_ = std::move(action);
  refreshSensitivity();
}

void VxButton::refreshSensitivity() {
  const bool on = acceptsPress();
  // The GTK button and the pressable wrapper each keep their own state, so both are set together.
  button_.set_sensitive(on);
  setEnabled(on);
}

}  // namespace vx
