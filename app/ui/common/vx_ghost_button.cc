// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_ghost_button.h"

#include <gtkmm/cssprovider.h>

namespace vx {

VxGhostButton::VxGhostButton(const std::string& label, Action action, std::optional<VxIconKind> icon, bool fillWidth,
                             std::optional<VxColor> textColour)
    : VxButton("vx-ghost", label, std::move(action), icon, fillWidth) {
  if (textColour) {
    // A per-widget rule above the theme's: only this button's label and icon.
    colourProvider_ = Gtk::CssProvider::create();
    colourProvider_->load_from_data("* { color: " + textColour->css() + "; }");
    // One step above application priority lets this rule win over providers installed at that
    // priority.
    const auto priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1;
    // A provider added to a style context applies to that widget alone, not its children, so label
    // and icon each need it.
    labelWidget().get_style_context()->add_provider(colourProvider_, priority);
    if (this->icon()) this->icon()->get_style_context()->add_provider(colourProvider_, priority);
  }
}

}  // namespace vx
