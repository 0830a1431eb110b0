// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_screen_geometry.h"

namespace vx::test {

// Returns the first monitor marked primary, else the first listed, and nullopt when there are no
// monitors.
std::optional<rt::DisplayInfo> FakeScreenGeometry::primaryDisplay() const {
  for (const auto& m : monitors) {
    if (m.primary) return m;
  }
  if (monitors.empty()) return std::nullopt;
  return monitors.front();
}

}  // namespace vx::test
