// SPDX-License-Identifier: GPL-3.0-or-later
// The floating session control in a real overlay: where a drag lands
// (through DockSnapper, with the release speed), taps, the 6 s collapse on
// the virtual clock, the strip's buttons and the chat beside the strip.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/services/desktop/dock_snapper.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/session/floating_session_control.h"
#include "base/virtual_scheduler.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
namespace fl = floating_layout;

// Fixture with a 1000 by 700 overlay in a shown window and a virtual scheduler, so the control's
// timers move only when a test advances them. A test builds its control over area, feeds it with
// update() and pumps before reading any geometry.
class FloatingControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  // Waits for the real allocation, because the expected rectangles are worked out for an area of
  // exactly 1000 by 700.
  FloatingControlTest() {
    theme.applyNow(true);
    area.set_size_request(1000, 700);
    window.add(area);
    window.show_all();
    pumpUntil([&] { return area.get_allocated_width() == 1000; });
  }
  // Drains posted work, timers already due and GTK events without moving the virtual clock. It
  // stops at the first idle round after the eleventh; the cap of 200 ends the loop if work keeps
  // coming.
  void pump() {
    for (int i = 0; i < 200; ++i) {
      sched->runPosted();
      sched->advance(0us);
      if (!g_main_context_iteration(nullptr, FALSE) && sched->pendingPosted() == 0 && i > 10) break;
    }
  }
  // The deadline is 5 s of real time, since the virtual clock stands still here. A timeout is
  // silent, so the caller has to check the condition itself.
  void pumpUntil(const std::function<bool()>& pred) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!pred() && g_get_monotonic_time() < end) {
      pump();
      g_usleep(1000);
    }
  }
  // Makes n entries whose flags depend on the index: 1 is active, 2 is live, the last is danger
  // and 0 carries the badge. A click adds the entry's index to tapped.
  std::vector<FloatingSessionControl::Action> actions(int n, std::int64_t badge = 0) {
    std::vector<FloatingSessionControl::Action> out;
    for (int i = 0; i < n; ++i)
      out.push_back({VxIconKind::chat, "action " + std::to_string(i), [this, i] { tapped.push_back(i); }, i == 1,
                     i == n - 1, i == 2, i == 0 ? badge : 0});
    return out;
  }

  // Declared first, so it exists before the theme and widgets and is destroyed after them.
  ScopedVirtualScheduler sched;
  test::ScopedReducedMotion reduced{true};
  VxThemeManager theme;
  Gtk::Overlay area;
  Gtk::Window window;
  std::vector<int> tapped;
};

TEST_F(FloatingControlTest, StartsAtTheDefaultDockAndLandsWhereTheSnapperSaysAfterADrag) {
  std::vector<DockPosition> reported;
  FloatingSessionControl control(area, std::nullopt, [&](DockPosition p) { reported.push_back(p); });
  control.update(actions(4), true, 12, nullptr);
  pump();
  ASSERT_TRUE(control.dock());
  EXPECT_EQ(*control.dock(), fl::defaultDock({1000, 700}));
  EXPECT_EQ(control.mark().latencyText(), "12 ms");

  struct Case {
    double dx, dy;  // the drag, from the dock
    double vx, vy;  // the release speed
  };
  // The speeds are chosen to change the landing: -3000 adds -240 to the vertical drag of -250, and
  // 4000 adds 320 to the horizontal drag of -20, which turns it to the right.
  const Case cases[] = {{-500, 0, 0, 0}, {-480, -250, 0, -3000}, {-300, 200, 0, 5000}, {-20, 100, 4000, 0}};
  for (const auto& c : cases) {
    // Read before the drag, because dragEnd() moves the dock. Both dragBy() calls give the total
    // distance from this point, not a step since the previous call.
    const DockOffset from = control.dock()->offset;
    control.dragBy(c.dx / 2, c.dy / 2);
    control.dragBy(c.dx, c.dy);
    EXPECT_FALSE(control.expanded()) << "a drag collapses the control";
    control.dragEnd(c.vx, c.vy);
    pump();
    const DockOffset target{from.x + c.dx + c.vx * 0.08, from.y + c.dy + c.vy * 0.08};
    EXPECT_EQ(*control.dock(), DockSnapper::snap(target, {48, 48}, {1000, 700})) << c.dx << "," << c.dy;
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), *control.dock()) << "the screen is told the new dock";
  }
  // Four drags give four reports, so taking the default dock at the start is not reported.
  EXPECT_EQ(reported.size(), std::size(cases));
  // The mark stands at its dock.
  EXPECT_DOUBLE_EQ(control.markRect().x, control.dock()->offset.x);
  EXPECT_DOUBLE_EQ(control.markRect().y, control.dock()->offset.y);
}

TEST_F(FloatingControlTest, AKeptDockSurvivesANewControl) {
  const DockPosition kept{DockEdge::top, {300, 12}};
  FloatingSessionControl control(area, kept, {});
  control.update(actions(3), false, 0, nullptr);
  pump();
  EXPECT_EQ(*control.dock(), kept);
  auto strip = control.stripRect();
  EXPECT_DOUBLE_EQ(strip.height, 56) << "against the top edge the strip is a row";
  EXPECT_DOUBLE_EQ(strip.width, fl::stripLength(3));
}

TEST_F(FloatingControlTest, ATapOpensTheStripWhichClosesSixSecondsAfterTheLastTap) {
  FloatingSessionControl control(area, std::nullopt, {});
  control.update(actions(5, 150), true, 3, nullptr);
  pump();
  control.tap();
  pump();
  EXPECT_TRUE(control.expanded());
  ASSERT_EQ(control.items().size(), 5u);
  EXPECT_EQ(control.items()[0]->badgeText(), "99") << "150 unread show as 99";
  EXPECT_TRUE(control.items()[1]->active());
  EXPECT_TRUE(control.items()[2]->live());
  EXPECT_TRUE(control.items()[4]->danger());
  // The click comes 5 s after opening. At 10 s the strip is still open, and it closes at 11 s, 6 s
  // after that click.
  sched->advance(5s);
  pump();
  control.items()[3]->clicked();  // a button's tap restarts the wait
  pump();
  EXPECT_EQ(tapped, std::vector<int>{3});
  sched->advance(5s);
  pump();
  EXPECT_TRUE(control.expanded()) << "5 s after the last tap";
  sched->advance(1s);
  pump();
  EXPECT_FALSE(control.expanded()) << "6 s after the last tap";
  test::saveScreenshot(window, "floating_control_collapsed");
}

TEST_F(FloatingControlTest, TheChatStandsBesideTheStripInsideTheArea) {
  // Declared before the control, so the label outlives the control that was handed it.
  Gtk::Label chat("chat");
  // Docked at y 600, a chat 380 high would pass the bottom edge at 700, so it is moved up to 308,
  // leaving a margin of 12.
  FloatingSessionControl control(area, DockPosition{DockEdge::left, {12, 600}}, {});
  control.update(actions(6), true, 0, &chat);
  pump();
  auto r = control.chatRect();
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->x, control.stripRect().x + 56 + 8);
  EXPECT_DOUBLE_EQ(r->y, 700 - 380 - 12) << "pushed back inside";
  control.update(actions(6), true, 0, nullptr);
  pump();
  EXPECT_FALSE(control.chatRect());
}

}  // namespace
}  // namespace vx
