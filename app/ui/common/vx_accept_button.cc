// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_accept_button.h"

namespace vx {

VxAcceptButton::VxAcceptButton(const std::string& label, Action action)
    : VxButton("vx-accept", label, std::move(action)) {
  // While the base constructor ran, its virtual call still reached VxButton::acceptsPress().
  refreshSensitivity();
}

}  // namespace vx
