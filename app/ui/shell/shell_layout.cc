// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_layout.h"

#include <algorithm>

namespace vx {

// Sets the two flags independently: 700 x 650 is wide with a compact sidebar, 900 x 500 is
// neither.
ShellLayout ShellLayout::forSize(int width, int height) {
  ShellLayout l;
  l.wide = std::min(width, height) >= kWideMinSide;
  l.compactSidebar = width < kCompactBelowWidth;
  return l;
}

}  // namespace vx
