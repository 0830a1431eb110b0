// SPDX-License-Identifier: GPL-3.0-or-later
// ShellLayout: how the shell arranges itself for a window size. Wide (the
// shorter side at least 600): the sidebar at the left; narrow: a bottom
// navigation bar instead, with no session list and no status line. The
// sidebar is a compact icon strip when the window is less than 800 wide.
// Plain value; any thread.
#pragma once

namespace vx {

struct ShellLayout {
  static constexpr int kWideMinSide = 600;
  static constexpr int kCompactBelowWidth = 800;

  bool wide = true;
  bool compactSidebar = false;

  static ShellLayout forSize(int width, int height);
  bool operator==(const ShellLayout&) const = default;
};

}  // namespace vx
