// SPDX-License-Identifier: GPL-3.0-or-later
// Plain rectangles and points in logical units (GTK application pixels), as
// the facilities report and take them.
#pragma once

namespace vx::rt {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace vx::rt
