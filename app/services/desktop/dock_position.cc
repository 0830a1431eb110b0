// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/dock_position.h"

#include <cstdio>

namespace vx {

const char* dockEdgeName(DockEdge edge) {
  switch (edge) {
    case DockEdge::left:
      return "left";
    case DockEdge::right:
      return "right";
    case DockEdge::top:
      return "top";
    case DockEdge::bottom:
      return "bottom";
  }
  return "left";
}

std::size_t DockPosition::hash() const {
  std::size_t h = std::hash<int>()(static_cast<int>(edge));
  // The order of the fields matters: swapping x and y normally changes the result.
  for (double v : {offset.x, offset.y}) h = h * 31 + std::hash<double>()(v);
  return h;
}

std::string DockPosition::toString() const {
  char text[96];
  // One decimal is printed, so positions that differ by less can read the same.
  std::snprintf(text, sizeof text, "DockPosition(%s, Offset(%.1f, %.1f))", dockEdgeName(edge), offset.x, offset.y);
  return text;
}

}  // namespace vx
