// SPDX-License-Identifier: GPL-3.0-or-later
// GdkScreenGeometry: the screen-geometry facility over the default GdkDisplay
// (its GdkMonitors and the seat's pointer). Asks the display each time, so
// monitors added or removed while running are seen. Main thread only.
#pragma once

#include "runtime/screen_geometry.h"

namespace vx::rt {

class GdkScreenGeometry : public ScreenGeometry {
 public:
  std::vector<DisplayInfo> displays() const override;
  std::optional<DisplayInfo> primaryDisplay() const override;
  Point cursorPosition() const override;
};

}  // namespace vx::rt
