// SPDX-License-Identifier: GPL-3.0-or-later
// FakeScreenGeometry: monitors and a pointer position set by the test.
// Main thread only.
#pragma once

#include <vector>

#include "runtime/screen_geometry.h"

namespace vx::test {

class FakeScreenGeometry : public rt::ScreenGeometry {
 public:
  std::vector<rt::DisplayInfo> monitors;
  rt::Point cursor;

  std::vector<rt::DisplayInfo> displays() const override { return monitors; }
  std::optional<rt::DisplayInfo> primaryDisplay() const override;
  rt::Point cursorPosition() const override { return cursor; }
};

}  // namespace vx::test
