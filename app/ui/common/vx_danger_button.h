// SPDX-License-Identifier: GPL-3.0-or-later
// VxDangerButton: the filled danger-red button; compact makes it 32 high
// with a 12-unit inset. Always enabled. Main thread only.
#pragma once

#include "app/ui/common/vx_button.h"

namespace vx {

class VxDangerButton : public VxButton {
 public:
  VxDangerButton(const std::string& label, Action action, bool compact = false);

 protected:
  bool acceptsPress() const override { return true; }
};

}  // namespace vx
