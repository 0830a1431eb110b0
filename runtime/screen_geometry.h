// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenGeometry: the facility that reports the monitors of the display and
// the pointer position, in logical units. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"

namespace vx::rt {

struct DisplayInfo {
  std::string id;    // stable within one run: the monitor's index
  std::string name;  // the monitor's model, or its connector, or empty
  Rect bounds;
  Rect workArea;  // bounds minus panels and docks
  double scaleFactor = 1.0;
  bool primary = false;
  bool operator==(const DisplayInfo&) const = default;
};

class ScreenGeometry {
 public:
  static constexpr std::string_view kFacilityName = "screen_geometry";
  virtual ~ScreenGeometry() = default;

  virtual std::vector<DisplayInfo> displays() const = 0;
  // The primary monitor, or the first one when none is marked primary.
  virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
  virtual Point cursorPosition() const = 0;
};

}  // namespace vx::rt
