// SPDX-License-Identifier: GPL-3.0-or-later
// The splash's timing on the virtual clock (at least 900 ms, at most 4 s,
// ending when the controller is ready after that), and the root view's
// switch from the splash to the shell.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <optional>

#include "app/ui/root/root_view.h"
#include "app/ui/root/splash_screen.h"
#include "base/virtual_scheduler.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override { test::initGtk(); }
  // Moves the virtual clock forward in 10 ms steps until `at` (ms since start).
  void advanceTo(int at) {
    while (now_ < at) {
      now_ += 10;
      sched_->advance(10ms);
      sched_->runPosted();
    }
  }
  ScopedVirtualScheduler sched_;
  int now_ = 0;
};

TEST_F(SplashTest, EndsAtTheFirstMomentBothTheMinimumHasPassedAndTheControllerIsReadyButNeverAfterFourSeconds) {
  struct Case {
    const char* what;
    std::optional<int> readyAt;  // ms; none: never ready
    int doneAt;
  };
  const Case cases[] = {
      {"ready from the start", 0, 900},           {"ready after 200 ms", 200, 900},    {"ready after 2 s", 2000, 2000},
      {"ready just after the minimum", 910, 910}, {"never ready", std::nullopt, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now_ = 0;
    int calls = 0;
    std::optional<int> doneAt;
    SplashScreen splash(c.readyAt == 0, [&] {
      ++calls;
      doneAt = now_;
    });
    while (now_ < 5000) {
      if (c.readyAt && now_ == *c.readyAt) splash.setReady(true);
      advanceTo(now_ + 10);
    }
    EXPECT_EQ(calls, 1) << "onDone runs exactly once";
    ASSERT_TRUE(doneAt);
    EXPECT_EQ(*doneAt, c.doneAt);
    EXPECT_TRUE(splash.finished());
    // Readiness that flips afterwards changes nothing.
    splash.setReady(false);
    splash.setReady(true);
    advanceTo(6000);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(SplashTest, ASplashRemovedBeforeItsEndNeverCallsBack) {
  int calls = 0;
  {
    SplashScreen splash(false, [&] { ++calls; });
    advanceTo(500);
  }
  advanceTo(5000);
  EXPECT_EQ(calls, 0);
}

TEST_F(SplashTest, TheRootViewShowsTheSplashThenMakesTheShellOnceAndDropsTheSplash) {
  test::ScopedReducedMotion reduced(true);
  int made = 0;
  Gtk::Window window;
  RootView root(false, [&]() -> Gtk::Widget* {
    ++made;
    return Gtk::make_managed<Gtk::Label>("shell");
  });
  window.add(root);
  window.set_default_size(800, 600);
  window.show_all();
  EXPECT_EQ(root.get_visible_child_name(), "splash");
  advanceTo(1500);
  EXPECT_EQ(made, 0) << "the shell is made only when the splash has ended";
  root.setReady(true);
  advanceTo(1510);
  EXPECT_EQ(made, 1);
  ASSERT_NE(root.shell(), nullptr);
  EXPECT_EQ(root.get_visible_child_name(), "shell");
  // The splash goes away once the switch is over (at once without motion).
  for (int i = 0; i < 20 && root.splash(); ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(root.splash(), nullptr);
  root.setReady(false);
  advanceTo(6000);
  EXPECT_EQ(made, 1) << "the shell stays for the rest of the run";
}

}  // namespace
}  // namespace vx
