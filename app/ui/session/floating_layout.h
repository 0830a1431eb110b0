// SPDX-License-Identifier: GPL-3.0-or-later
// FloatingLayout: where the floating session control's pieces go in the
// session area: the default dock of the 48x48 mark, the strip of n actions
// beside its edge, the chat panel beside the strip, and where a released
// drag lands. Pure; any thread.
#pragma once

#include <cstddef>

#include "app/services/desktop/dock_position.h"

namespace vx::floating_layout {

inline constexpr double kMark = 48;
inline constexpr double kButton = 44;
inline constexpr double kGap = 6;
inline constexpr double kThickness = 56;
inline constexpr double kInset = 12;
inline constexpr double kChatWidth = 300;
inline constexpr double kChatHeight = 380;
// A released drag travels on for this long at its release speed.
inline constexpr double kFlingSeconds = 0.08;

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// Snapped against an edge, 12 in from the right and at 42 % of the height.
DockPosition defaultDock(DockSize area);
// The strip's length for n actions.
double stripLength(std::size_t actions);
// The strip for n actions with the mark's top-left corner at anchor against edge.
Rect strip(DockOffset anchor, DockEdge edge, std::size_t actions, DockSize area);
// The chat panel beside the strip, kept inside the area.
Rect chat(const Rect& strip, DockEdge edge, DockSize area);
// Where a drag released at anchor with velocity (pixels per second) docks.
DockPosition release(DockOffset anchor, DockOffset velocity, DockSize area);

}  // namespace vx::floating_layout
