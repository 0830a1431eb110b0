// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_danger_button.h"

namespace vx {

VxDangerButton::VxDangerButton(const std::string& label, Action action, bool compact)
    : VxButton("vx-danger", label, std::move(action)) {
  if (compact) button().get_style_context()->add_class("vx-compact");
  // Runs in this constructor because VxButton's own could not reach the acceptsPress override.
  refreshSensitivity();
}

}  // namespace vx
