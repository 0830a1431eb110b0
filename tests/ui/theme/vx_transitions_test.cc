// SPDX-License-Identifier: GPL-3.0-or-later
// The motion vocabulary: curves and segments, the reduced-motion rule, and
// an animation on a real widget's frame clock.
#include "app/theme/vx_transitions.h"

#include "app/theme/vx_page_transition.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <vector>

#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

// Checks the motion helpers first as plain functions of time, then as animations on GTK widgets.
// The curve, segment and page-transition formulas are sampled at chosen points with no window. The
// animation tests collect the reported values and the done callback, and force the desktop's
// reduced-motion setting one way or the other for their scope. With motion on, a shown window and
// a turning main loop are needed; with motion reduced, everything happens inside the starting
// call.
class VxTransitionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
};

TEST_F(VxTransitionsTest, CurvesRunFromZeroToOneAndBackOvershoots) {
  for (VxCurve c :
       {VxCurves::linear, VxCurves::easeIn, VxCurves::easeOut, VxCurves::easeOutCubic, VxCurves::easeOutBack}) {
    EXPECT_DOUBLE_EQ(c(0), 0);
    EXPECT_DOUBLE_EQ(c(1), 1);
  }
  // At the halfway time an ease-in curve lags behind linear and an ease-out curve is ahead of it.
  EXPECT_LT(VxCurves::easeIn(0.5), 0.5);
  EXPECT_GT(VxCurves::easeOut(0.5), 0.5);
  // The usual cubic 1 - (1 - t)^3 gives 0.875 at 0.5, inside the accepted 0.7 to 0.9.
  EXPECT_NEAR(VxCurves::easeOutCubic(0.5), 0.8, 0.1);
  // The overshoot lies somewhere between the two exact ends, so 101 samples are searched for a
  // peak above 1.
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, VxCurves::easeOutBack(i / 100.0));
  EXPECT_GT(peak, 1.0);
}

TEST_F(VxTransitionsTest, SegmentIsZeroBeforeOneAfterAndCurvedBetween) {
  struct Case {
    double t, a, b, expected;
  };
  // The third case is the midpoint: (0.45 - 0.3) / (0.6 - 0.3) = 0.5. The others sit on or outside
  // the bounds, where the result is clamped.
  const Case cases[] = {
      {0.0, 0.3, 0.6, 0.0}, {0.3, 0.3, 0.6, 0.0}, {0.45, 0.3, 0.6, 0.5}, {0.6, 0.3, 0.6, 1.0}, {0.9, 0.3, 0.6, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(vxSegment(c.t, c.a, c.b, VxCurves::linear), c.expected, 1e-9) << c.t;
  EXPECT_GT(vxSegment(0.45, 0.3, 0.6), 0.5);  // ease-out-cubic by default
}

TEST_F(VxTransitionsTest, ReducedMotionFollowsTheDesktopSetting) {
  {
    test::ScopedReducedMotion on(true);
    EXPECT_TRUE(VxMotion::reduced());
  }
  test::ScopedReducedMotion off(false);
  EXPECT_FALSE(VxMotion::reduced());
}

TEST_F(VxTransitionsTest, WithReducedMotionAnAnimationEndsBeforeRunReturns) {
  test::ScopedReducedMotion reduced(true);
  // The label is in no window and so has no frame clock; the reduced path must finish without one.
  Gtk::Label label("x");
  VxAnimation anim;
  std::vector<double> values;
  bool done = false;
  anim.run(
      label, 0.2, 0.9, std::chrono::milliseconds(500), VxCurves::easeOutCubic, [&](double v) { values.push_back(v); },
      [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(anim.running());
  // Only the end value is reported: the start value 0.2 never reaches the callback.
  EXPECT_EQ(values, std::vector<double>{0.9});
}

TEST_F(VxTransitionsTest, AnAnimationRunsOnTheFrameClockToItsEndValue) {
  test::ScopedReducedMotion motion(false);
  Gtk::Window window;
  Gtk::Label label("x");
  window.add(label);
  // GTK gives a widget a frame clock only once it is realized in a toplevel, so the window is
  // shown before the run.
  window.show_all();
  VxAnimation anim;
  std::vector<double> values;
  bool done = false;
  anim.run(
      label, 0.0, 1.0, std::chrono::milliseconds(120), VxCurves::easeOut, [&](double v) { values.push_back(v); },
      [&] { done = true; });
  EXPECT_TRUE(anim.running());
  ASSERT_TRUE(test::runLoopUntil([&] { return done; }));
  EXPECT_FALSE(anim.running());
  ASSERT_GE(values.size(), 2u);
  // Both ends are compared exactly, so the last report must be the end value itself and not a late
  // frame's approximation.
  EXPECT_EQ(values.front(), 0.0);
  EXPECT_EQ(values.back(), 1.0);
  // This holds because ease-out does not overshoot; easeOutBack would rise above 1 and come back.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_F(VxTransitionsTest, StoppingOrDestroyingAnAnimationEndsItWithoutDone) {
  test::ScopedReducedMotion motion(false);
  Gtk::Window window;
  Gtk::Label label("x");
  window.add(label);
  window.show_all();
  bool done = false;
  int ticks = 0;
  {
    VxAnimation anim;
    // Five seconds is far longer than the 100 ms wait below, so the animation cannot end by
    // itself; leaving the block destroys it.
    anim.run(
        label, 0.0, 1.0, std::chrono::seconds(5), VxCurves::linear, [&](double) { ++ticks; }, [&] { done = true; });
  }
  // Counted after destruction, so a value reported inside run itself does not matter, only later
  // ones.
  const int afterDestroy = ticks;
  test::runLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(ticks, afterDestroy);
  EXPECT_FALSE(done);
}

TEST_F(VxTransitionsTest, PageTransitionFadesAndScalesOrIsSkippedWithReducedMotion) {
  EXPECT_EQ(VxPageTransition::enterOpacity(0), 0);
  EXPECT_EQ(VxPageTransition::enterOpacity(0.93), 1);  // fully in before the end
  EXPECT_DOUBLE_EQ(VxPageTransition::enterScale(0), 0.98);
  EXPECT_EQ(VxPageTransition::leaveOpacity(0.33), 1);  // holds for the first third
  EXPECT_GT(VxPageTransition::leaveOpacity(0.66), 0);
  EXPECT_EQ(VxPageTransition::leaveOpacity(1), 0);
  EXPECT_DOUBLE_EQ(VxPageTransition::leaveScale(1), 0.98);

  Gtk::Label text("session");
  VxAnimatedBin page(text);
  {
    test::ScopedReducedMotion reduced(true);
    VxPageTransition transition(page);
    bool entered = false;
    transition.enter([&] { entered = true; });
    EXPECT_TRUE(entered);
    EXPECT_EQ(page.get_opacity(), 1);
    EXPECT_EQ(page.scale(), 1);
  }
  test::ScopedReducedMotion motion(false);
  Gtk::Window window;
  window.add(page);
  window.show_all();
  VxPageTransition transition(page);
  bool left = false;
  transition.leave([&] { left = true; });
  EXPECT_TRUE(transition.running());
  ASSERT_TRUE(test::runLoopUntil([&] { return left; }));
  // The page keeps the final leaving values after done; nothing resets them to 1.
  EXPECT_EQ(page.get_opacity(), 0);
  EXPECT_DOUBLE_EQ(page.scale(), 0.98);
}

}  // namespace
}  // namespace vx
