// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/dock_snapper.h"

#include <algorithm>
#include <limits>

namespace vx {

// A 60 by 60 control at (300, 40) in a 400 by 300 area has its centre at (330, 70). Right and top
// are both 70 away, right is listed first, and the result is right at (328, 40).
DockPosition DockSnapper::snap(DockOffset position, DockSize size, DockSize area) {
  double cx = position.x + size.width / 2;
  double cy = position.y + size.height / 2;
  // Ties go to the earlier edge: only a strictly smaller distance wins.
  struct Candidate {
    DockEdge edge;
    double distance;
  };
  const Candidate candidates[] = {{DockEdge::left, cx},
                                  {DockEdge::right, area.width - cx},
                                  {DockEdge::top, cy},
                                  {DockEdge::bottom, area.height - cy}};
  DockEdge edge = DockEdge::right;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& c : candidates) {
    if (c.distance < best) {
      best = c.distance;
      edge = c.edge;
    }
  }
  // std::clamp requires its upper bound not to be below the lower one. In an area 100 wide, a
  // control 90 wide would give -2, so 12 is used instead.
  double maxX = std::max(kMargin, area.width - size.width - kMargin);
  double maxY = std::max(kMargin, area.height - size.height - kMargin);
  double x = std::clamp(position.x, kMargin, maxX);
  double y = std::clamp(position.y, kMargin, maxY);
  switch (edge) {
    case DockEdge::left:
      return {edge, {kMargin, y}};
    case DockEdge::right:
      return {edge, {maxX, y}};
    case DockEdge::top:
      return {edge, {x, kMargin}};
    case DockEdge::bottom:
      return {edge, {x, maxY}};
  }
  return {edge, {x, y}};
}

}  // namespace vx
