// SPDX-License-Identifier: GPL-3.0-or-later
// VxAcceptButton: the filled success-green button that accepts a request.
// Always enabled. Main thread only.
#pragma once

#include "app/ui/common/vx_button.h"

namespace vx {

class VxAcceptButton : public VxButton {
 public:
  VxAcceptButton(const std::string& label, Action action);

 protected:
  bool acceptsPress() const override { return true; }
};

}  // namespace vx
