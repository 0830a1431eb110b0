// SPDX-License-Identifier: GPL-3.0-or-later
// The title-bar rule: a header bar exactly under GNOME Shell or off X11.
#include "shell/title_bar.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleBarRule, UsesAHeaderBarOnlyUnderGnomeShellOrOffX11) {
  struct Case {
    bool x11;
    const char* wm;
    bool headerBar;
  };
  const Case cases[] = {
      {true, "GNOME Shell", true},
      {true, "Mutter", false},
      {true, "gnome shell", false},
      {true, "GNOME Shell ", false},
      {true, "unknown", false},
      {true, nullptr, false},
      {true, "", false},
      {false, nullptr, true},
      {false, "Openbox", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UseHeaderBar(c.x11, c.wm), c.headerBar) << c.x11 << " " << (c.wm ? c.wm : "(null)");
  }
}

}  // namespace
