// SPDX-License-Identifier: GPL-3.0-or-later
// The compact host window: entering shrinks the window to a 480x96
// always-on-top strip in the bottom-right corner without taking the focus,
// leaving restores it as it was (bounds, maximised, hidden); failures of the
// window facility never escape and never stop the mode.
#include "app/services/desktop/host_window_mode.h"

#include <gtest/gtest.h>

#include "tests/support/fake_window_manager.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using rt::Rect;
using rt::TitleBarStyle;
using test::FakeWindowManager;

class HostWindowModeTest : public ::testing::Test {
 protected:
  void enter() { test::await(mode.enter()); }
  void exit() { test::await(mode.exit()); }

  std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
  HostWindowMode mode{window};
};

TEST_F(HostWindowModeTest, EntersACompactUnfocusedStripInTheBottomRightCorner) {
  window->visible = true;
  window->bounds_ = Rect{200, 150, 1280, 720};
  enter();
  EXPECT_TRUE(mode.active());
  EXPECT_EQ(window->titleBarStyle, TitleBarStyle::Hidden);
  EXPECT_FALSE(window->windowButtons);
  EXPECT_EQ(window->minimumSize, (Rect{0, 0, 480, 96}));
  EXPECT_EQ(window->bounds_, (Rect{1920 - 480, 1080 - 96, 480, 96}));
  EXPECT_TRUE(window->alwaysOnTop);
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(window->focused);
  // The steps run in their order: sizes before alignment, shown last and
  // without activation.
  std::vector<std::string> changes;
  for (const auto& c : window->calls)
    if (c != "isVisible" && c != "isMaximized" && c != "bounds") changes.push_back(c);
  EXPECT_EQ(changes, (std::vector<std::string>{"setTitleBarStyle", "setMinimumSize", "setSize", "alignBottomRight",
                                               "setAlwaysOnTop", "showInactive"}));
}

TEST_F(HostWindowModeTest, ExitRestoresTheBoundsSavedByTheFirstEnter) {
  window->visible = true;
  window->bounds_ = Rect{200, 150, 1280, 720};
  enter();
  window->bounds_ = Rect{5, 5, 480, 96};  // moved by the user while compact
  enter();                                // already active: nothing is saved again
  exit();
  EXPECT_FALSE(mode.active());
  EXPECT_EQ(window->bounds_, (Rect{200, 150, 1280, 720}));
  EXPECT_FALSE(window->alwaysOnTop);
  EXPECT_EQ(window->titleBarStyle, TitleBarStyle::Normal);
  EXPECT_TRUE(window->windowButtons);
  EXPECT_EQ(window->minimumSize, (Rect{0, 0, 960, 620}));
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->callCount("hide"), 0u);
  EXPECT_EQ(window->callCount("maximize"), 0u);
  // Exit again: nothing happens.
  window->calls.clear();
  exit();
  EXPECT_TRUE(window->calls.empty());
}

TEST_F(HostWindowModeTest, ReturnsAMaximisedWindowMaximisedAndAHiddenWindowHidden) {
  struct Case {
    bool visible;
    bool maximized;
  };
  for (Case c : {Case{false, false}, Case{true, true}, Case{false, true}}) {
    auto w = std::make_shared<FakeWindowManager>();
    w->visible = c.visible;
    w->maximized = c.maximized;
    HostWindowMode m(w);
    test::await(m.enter());
    EXPECT_TRUE(w->visible) << "shown compact during control";
    EXPECT_FALSE(w->maximized) << "unmaximised while compact";
    test::await(m.exit());
    EXPECT_EQ(w->visible, c.visible);
    EXPECT_EQ(w->maximized, c.maximized);
  }
}

TEST_F(HostWindowModeTest, FallsBackToACentredDefaultSizeWithoutSavedBounds) {
  window->failing = {"bounds"};
  enter();
  window->failing.clear();
  exit();
  EXPECT_EQ(window->bounds_, (Rect{(1920 - 1040) / 2, (1080 - 700) / 2, 1040, 700}));
}

TEST_F(HostWindowModeTest, SwallowsWindowFailuresAndStillRunsTheOtherSteps) {
  window->failing = {"isVisible",    "setTitleBarStyle", "alignBottomRight", "setAlwaysOnTop",
                     "showInactive", "setMinimumSize",   "setBounds",        "hide",
                     "maximize",     "unmaximize"};
  EXPECT_NO_THROW(enter());
  EXPECT_TRUE(mode.active());
  EXPECT_EQ(window->callCount("setSize"), 0u) << "the size step fails with its minimum size";
  EXPECT_EQ(window->callCount("showInactive"), 1u);
  EXPECT_NO_THROW(exit());
  EXPECT_FALSE(mode.active());
  EXPECT_EQ(window->callCount("setBounds"), 1u);

  // Without any window facility the mode only keeps its flag.
  HostWindowMode bare(nullptr);
  test::await(bare.enter());
  EXPECT_TRUE(bare.active());
  test::await(bare.exit());
  EXPECT_FALSE(bare.active());
}

}  // namespace
}  // namespace vx
