// SPDX-License-Identifier: GPL-3.0-or-later
// VxGhostButton: the outlined button (brand-blue label on the surface colour,
// thin border); an optional colour replaces the brand blue of label and icon.
// Disabled without an action. Main thread only.
#pragma once

#include <gtkmm/cssprovider.h>

#include "app/theme/vx_colors.h"
#include "app/ui/common/vx_button.h"

namespace vx {

class VxGhostButton : public VxButton {
 public:
  VxGhostButton(const std::string& label, Action action, std::optional<VxIconKind> icon = std::nullopt,
                bool fillWidth = false, std::optional<VxColor> textColour = std::nullopt);

 private:
  Glib::RefPtr<Gtk::CssProvider> colourProvider_;
};

}  // namespace vx
