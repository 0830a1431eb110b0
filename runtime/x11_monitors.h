// SPDX-License-Identifier: GPL-3.0-or-later
// X11Monitor: one monitor of the X screen as input, capture and screenshots
// all see it, and the one reading of the monitor list they share, so that a
// monitor's index means the same thing to each of them: XRandR's active
// monitors of the default screen, in XRandR's order, or, when XRandR lists
// none (or is missing), the whole screen as one primary monitor. Pixels of the
// X screen. The caller owns the display connection; any thread that owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace vx::rt {

struct X11Monitor {
  std::string name;  // the XRandR monitor's name ("DP-1"), or "Screen N"
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool primary = false;
  bool operator==(const X11Monitor&) const = default;
};

// Never empty for an open display; empty for a null one.
std::vector<X11Monitor> readX11Monitors(Display* display);

}  // namespace vx::rt
