// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/floating_layout.h"

#include <algorithm>

#include "app/services/desktop/dock_snapper.h"

namespace vx::floating_layout {

DockPosition defaultDock(DockSize area) {
  return DockSnapper::snap({area.width - kMark - kInset, area.height * 0.42}, {kMark, kMark}, area);
}

// Each button has a gap before it and one more follows the last: 5 actions give 5 * 44 + 6 * 6 =
// 256.
double stripLength(std::size_t actions) { return actions * kButton + (actions + 1) * kGap; }

Rect strip(DockOffset anchor, DockEdge edge, std::size_t actions, DockSize area) {
  const double length = stripLength(actions);
  if (edge == DockEdge::left || edge == DockEdge::right) {
    // Centres the strip on the mark: anchor y 252 and length 256 give 252 + 24 - 128 = 148. The
    // std::max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow, when the area is too short.
    const double top =
        std::clamp(anchor.y + kMark / 2 - length / 2, kInset, std::max(kInset, area.height - length - kInset));
    const double left = edge == DockEdge::left ? anchor.x : anchor.x + kMark - kThickness;
    return {left, top, kThickness, length};
  }
  const double left =
      std::clamp(anchor.x + kMark / 2 - length / 2, kInset, std::max(kInset, area.width - length - kInset));
  const double top = edge == DockEdge::top ? anchor.y : anchor.y + kMark - kThickness;
  return {left, top, length, kThickness};
}

Rect chat(const Rect& s, DockEdge edge, DockSize area) {
  double left = 0, top = 0;
  switch (edge) {
    case DockEdge::left:
      left = s.x + s.width + 8;
      top = s.y;
      break;
    case DockEdge::right:
      left = s.x - 8 - kChatWidth;
      top = s.y;
      break;
    case DockEdge::top:
      left = s.x;
      top = s.y + s.height + 8;
      break;
    case DockEdge::bottom:
      left = s.x;
      top = s.y - 8 - kChatHeight;
      break;
  }
  left = std::clamp(left, kInset, std::max(kInset, area.width - kChatWidth - kInset));
  top = std::clamp(top, kInset, std::max(kInset, area.height - kChatHeight - kInset));
  return {left, top, kChatWidth, kChatHeight};
}

// Projects the drag before snapping: 1000 pixels per second adds 80 pixels to the anchor, which
// can change the edge chosen.
DockPosition release(DockOffset anchor, DockOffset velocity, DockSize area) {
  const DockOffset target{anchor.x + velocity.x * kFlingSeconds, anchor.y + velocity.y * kFlingSeconds};
  return DockSnapper::snap(target, {kMark, kMark}, area);
}

}  // namespace vx::floating_layout
