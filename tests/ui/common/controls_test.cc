// SPDX-License-Identifier: GPL-3.0-or-later
// The common controls under the real toolkit: each builds, carries the
// classes the theme styles, and behaves as its role says (disabled states,
// busy, copy feedback, platform icons, press feedback, pulse, splash) with
// and without the desktop's reduced-motion request.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/ui/common/vx_accept_button.h"
#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_empty.h"
#include "app/ui/common/vx_fade_through.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_id_box.h"
#include "app/ui/common/vx_key_value.h"
#include "app/ui/common/vx_online_dot.h"
#include "app/ui/common/vx_platform_icon.h"
#include "app/ui/common/vx_pop_in.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_session_mark.h"
#include "app/ui/common/vx_splash_mark.h"
#include "app/ui/common/vx_splash_painter.h"
#include "base/virtual_scheduler.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

// Drives the common widgets as live GTK objects: a test builds them, acts on them through their
// own methods or a programmatic click, then reads back state, style classes and allocations. The
// fixture brings up GTK once and applies the theme before each test. Tests that need mapping,
// sizes or frames put their widget into the fixture's window and turn the main loop until the
// awaited state is reached. The copy feedback runs on a virtual clock instead, which is advanced
// by exact amounts. Reduced motion is forced on or off by scoped objects, so its setting lasts
// only for the enclosing block.
class ControlsTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is constructed, so GTK is already up when the window_
  // member is built.
  static void SetUpTestSuite() { test::initGtk(); }
  void SetUp() override { theme_.applyNow(false); }

  // Shows a widget in a window so that it maps and gets a frame clock.
  void show(Gtk::Widget& w) {
    // A Gtk::Window holds a single child, so a test that shows a second widget must call
    // window_.remove() first.
    window_.add(w);
    window_.show_all();
    test::runLoopUntil([&] { return w.get_mapped(); });
  }
  static bool hasClass(Gtk::Widget& w, const char* c) { return w.get_style_context()->has_class(c); }

  // Declared before window_ and so destroyed after it.
  VxThemeManager theme_;
  Gtk::Window window_;
};

TEST_F(ControlsTest, ButtonsAreEnabledByTheirActionAndRunIt) {
  int runs = 0;
  auto act = [&] { ++runs; };
  VxPrimaryButton primary("Connect", act, VxIconKind::plus);
  VxPrimaryButton noAction("Connect", nullptr);
  VxGhostButton ghost("Clear history", act);
  VxGhostButton ghostNoAction("Clear history", nullptr);
  VxDangerButton danger("End", nullptr, true);
  VxAcceptButton accept("Accept", act);

  struct Case {
    VxButton* button;
    const char* variant;
    bool sensitive;
  };
  // A null action leaves the primary and ghost buttons insensitive, while the danger button is
  // expected to stay sensitive without one.
  const Case cases[] = {{&primary, "vx-primary", true}, {&noAction, "vx-primary", false},
                        {&ghost, "vx-ghost", true},     {&ghostNoAction, "vx-ghost", false},
                        {&danger, "vx-danger", true},   {&accept, "vx-accept", true}};
  for (const auto& c : cases) {
    EXPECT_TRUE(hasClass(c.button->button(), "vx-button")) << c.variant;
    EXPECT_TRUE(hasClass(c.button->button(), c.variant));
    EXPECT_EQ(c.button->button().get_sensitive(), c.sensitive) << c.variant << " " << c.button->label();
    EXPECT_EQ(c.button->enabled(), c.sensitive);
  }
  EXPECT_TRUE(hasClass(danger.button(), "vx-compact"));
  // ASSERT ends the test here on a null icon, since the next line dereferences it.
  ASSERT_NE(primary.icon(), nullptr);
  EXPECT_EQ(primary.icon()->size(), 16);

  primary.button().clicked();
  ghost.button().clicked();
  accept.button().clicked();
  danger.button().clicked();  // no action: nothing to run
  // One press each of primary, ghost and accept on the shared counter; the danger press adds
  // nothing and must cope with the empty action.
  EXPECT_EQ(runs, 3);
}

TEST_F(ControlsTest, BusyPrimaryButtonShowsTheRingAndIgnoresPresses) {
  int runs = 0;
  VxPrimaryButton button("Sign in", [&] { ++runs; }, std::nullopt, true, true);
  show(button);
  EXPECT_FALSE(button.labelWidget().get_visible());
  EXPECT_FALSE(button.button().get_sensitive());
  // clicked() emits the signal even on an insensitive widget, so the zero count shows that the
  // press is dropped by the button's own code and not merely by GTK's input handling.
  button.button().clicked();
  EXPECT_EQ(runs, 0);
  button.setBusy(false);
  EXPECT_TRUE(button.labelWidget().get_visible());
  EXPECT_TRUE(button.button().get_sensitive());
  button.button().clicked();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(button.get_hexpand());
}

TEST_F(ControlsTest, PressShrinksTheContentUnlessMotionIsReducedOrDisabled) {
  VxPrimaryButton button("Go", [] {});
  show(button);
  {
    // Confined to a block so that this override has ended before the next one, which turns motion
    // back on, begins.
    test::ScopedReducedMotion reduced(true);
    button.setPressed(true);
    EXPECT_EQ(button.contentScale(), 1.0);
    button.setPressed(false);
  }
  test::ScopedReducedMotion motion(false);
  button.setPressed(true);
  // Exact equality means the wait succeeds only when the animation lands on its end value, not
  // just near it.
  ASSERT_TRUE(test::runLoopUntil([&] { return button.contentScale() == VxPressable::kPressedScale; }));
  button.setPressed(false);
  ASSERT_TRUE(test::runLoopUntil([&] { return button.contentScale() == 1.0; }));
  button.setHovered(true);
  ASSERT_TRUE(test::runLoopUntil([&] { return button.liftAmount() == 1.0; }));
  button.setAction(nullptr);  // disabled: no feedback at all
  // The hover is never withdrawn, so the lift can fall back to 0 only because the action was
  // removed.
  ASSERT_TRUE(test::runLoopUntil([&] { return button.liftAmount() == 0.0; }));
  button.setPressed(true);
  // Nothing is expected to change, so there is no condition to wait for; the loop runs for a fixed
  // time in which a wrongly started press animation would move the scale.
  test::runLoopFor(std::chrono::milliseconds(200));
  EXPECT_EQ(button.contentScale(), 1.0);
}

TEST_F(ControlsTest, CardShowsItsHeaderOnlyWhenTitled) {
  Gtk::Label content1("a");
  Gtk::Label content2("b");
  // Empty options give a card without a title label; each card gets its own content because a
  // widget can have only one parent.
  VxCard plain(content1, {});
  VxCard::Options titled;
  titled.title = "Address book";
  titled.subtitle = "3 devices, 1 online";
  titled.action = std::make_pair(std::string("Open"), VxButton::Action([] {}));
  VxCard card(content2, titled);
  EXPECT_TRUE(hasClass(plain, "vx-card"));
  EXPECT_EQ(plain.titleLabel(), nullptr);
  ASSERT_NE(card.titleLabel(), nullptr);
  EXPECT_TRUE(hasClass(*card.titleLabel(), "vx-title-medium"));
  EXPECT_EQ(card.subtitleLabel()->get_text(), "3 devices, 1 online");
  EXPECT_TRUE(hasClass(*card.subtitleLabel(), "vx-body-small"));
  ASSERT_NE(card.actionButton(), nullptr);
  EXPECT_EQ(card.actionButton()->label(), "Open");
}

TEST_F(ControlsTest, BadgeCarriesItsToneClass) {
  VxBadge badge("Direct", VxBadgeTone::ok);
  EXPECT_TRUE(hasClass(badge, "vx-badge"));
  EXPECT_TRUE(hasClass(badge, "vx-tone-ok"));
  // Changing the tone has to remove the old class as well as add the new one, or both style rules
  // would match.
  badge.setTone(VxBadgeTone::warn);
  EXPECT_FALSE(hasClass(badge, "vx-tone-ok"));
  EXPECT_TRUE(hasClass(badge, "vx-tone-warn"));
  show(badge);
  auto colour = badge.get_style_context()->get_color(badge.get_state_flags());
  // The tolerance is below one 8-bit colour step (1/255 is about 0.0039), so rounding to 8 bits
  // passes (at most about 0.002 off) but a neighbouring level fails.
  EXPECT_NEAR(colour.get_red(), VxColors::badgeText(VxBadgeTone::warn).r, 0.003);
  EXPECT_NEAR(colour.get_blue(), VxColors::badgeText(VxBadgeTone::warn).b, 0.003);
}

TEST_F(ControlsTest, PlatformIconRecognisesNamesInAnyCase) {
  struct Case {
    const char* name;
    std::optional<VxIconKind> kind;
  };
  // Unknown and empty names have no icon, and the widget then hides itself instead of leaving a
  // gap.
  const Case cases[] = {{"linux", VxIconKind::computer},  {"LINUX", VxIconKind::computer},
                        {"Linux", VxIconKind::computer},  {"macos", VxIconKind::apple},
                        {"iOS", VxIconKind::apple},       {"android", VxIconKind::android},
                        {"Windows", VxIconKind::desktop}, {"web", VxIconKind::globe},
                        {"beos", std::nullopt},           {"", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(platformIconData(c.name), c.kind) << c.name;
    VxPlatformIcon icon(c.name);
    EXPECT_EQ(icon.icon() != nullptr, c.kind.has_value()) << c.name;
    EXPECT_EQ(icon.get_visible(), c.kind.has_value()) << c.name;
    // The tooltip keeps the spelling passed in: "LINUX" matches regardless of case but is still
    // shown as "LINUX".
    if (c.kind) EXPECT_EQ(icon.get_tooltip_text(), c.name);
  }
}

TEST_F(ControlsTest, IdBoxShowsPlaceholderAndCopyFeedbackThatEndsAfterEachWait) {
  // Installed before the box is built, so the feedback timers run on the virtual clock.
  ScopedVirtualScheduler sched;
  int copies = 0;
  VxIdBox box("", "Copy", "Copied", [&] { ++copies; });
  EXPECT_EQ(box.shownId(), "--- --- ---");
  box.setId("123 456 782");
  EXPECT_EQ(box.shownId(), "123 456 782");
  EXPECT_FALSE(box.showingCopied());
  box.copyButton().clicked();
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(box.showingCopied());
  // 1199 ms and then 1 ms more pin the wait to exactly 1200 ms.
  sched->advance(std::chrono::milliseconds(1199));
  EXPECT_TRUE(box.showingCopied());
  sched->advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(box.showingCopied());

  // Overlapping presses: each wait's end restores the copy label.
  box.press();  // t = 0, ends at 1200
  sched->advance(std::chrono::milliseconds(800));
  box.press();  // t = 800, ends at 2000
  // Counts the earlier click too: one click and two presses so far.
  EXPECT_EQ(copies, 3);
  // Now t = 1200: the first press's timer restores the label although the second press's wait runs
  // until 2000.
  sched->advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(box.showingCopied());
  box.press();  // t = 1200, ends at 2400
  EXPECT_TRUE(box.showingCopied());
  // Now t = 2000: the second press's timer cuts short the feedback of the third, which was due to
  // last until 2400.
  sched->advance(std::chrono::milliseconds(800));
  EXPECT_FALSE(box.showingCopied());
  // At t = 2400 the last timer fires on a label already restored, and none is left behind.
  sched->advance(std::chrono::milliseconds(400));
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST_F(ControlsTest, IdBoxTextKeepsOneLineWithItsWideLetterSpacing) {
  VxIdBox box("123 456 782", "Copy", "Copied", [] {});
  // Packed without expand or fill, the box keeps its natural height; as the window's direct child
  // it would be stretched and the height checks below would not hold.
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  column.pack_start(box, false, false);
  show(column);
  int layoutWidth = 0;
  int layoutHeight = 0;
  box.idLabel().layout()->get_pixel_size(layoutWidth, layoutHeight);
  EXPECT_EQ(box.idLabel().layout()->get_line_count(), 1);
  EXPECT_EQ(box.idLabel().get_allocated_height(), layoutHeight);
  EXPECT_EQ(box.get_allocated_height(), layoutHeight + 20);  // inset 10 above and below
  EXPECT_GT(layoutWidth, 150);                               // Sora 26 with its spacing, not the default font
  // The comma is part of the check: Sora must come first in a list of families, not stand alone.
  EXPECT_EQ(box.idLabel().get_style_context()->get_font().get_family().substr(0, 5), "Sora,");
}

TEST_F(ControlsTest, IdBoxRemovedDuringTheWaitLeavesNoTimer) {
  ScopedVirtualScheduler sched;
  {
    VxIdBox box("123 456 782", "Copy", "Copied", [] {});
    box.press();
    EXPECT_EQ(sched->pendingTimers(), 1u);
  }
  EXPECT_EQ(sched->pendingTimers(), 0u);
  // Goes past the 1200 ms wait, so a callback that outlived the box would run here.
  sched->advance(std::chrono::seconds(2));
}

TEST_F(ControlsTest, OnlineDotPulsesWhenShownOnlineAndStopsWhenOffline) {
  test::ScopedReducedMotion motion(false);
  VxOnlineDot dot(true, 8);
  EXPECT_FALSE(dot.pulsing());  // not shown yet
  show(dot);
  EXPECT_TRUE(dot.pulsing());
  dot.setOnline(false);
  EXPECT_FALSE(dot.pulsing());
  dot.setOnline(true);
  EXPECT_TRUE(dot.pulsing());
  {
    test::ScopedReducedMotion reduced(true);
    // Going offline and online again makes the dot decide afresh whether to pulse, this time under
    // the reduced-motion request.
    dot.setOnline(false);
    dot.setOnline(true);
    EXPECT_FALSE(dot.pulsing());
  }
}

TEST_F(ControlsTest, SplashFramesFollowTheSegmentsAndReducedMotionShowsTheFinalPicture) {
  const auto start = VxSplashPainter::frameAt(0, false);
  EXPECT_DOUBLE_EQ(start.tileScale, 0.6);
  EXPECT_DOUBLE_EQ(start.tileOpacity, 0);
  EXPECT_DOUBLE_EQ(start.stemGrowth, 0);
  EXPECT_DOUBLE_EQ(start.wedgeClip, 26);
  EXPECT_DOUBLE_EQ(start.pointer, 0);
  // Halfway, the tile is fully opaque, the stem and the wedge are both still moving (the wedge
  // clip runs from 26 to 46) and the pointer has not begun.
  const auto mid = VxSplashPainter::frameAt(0.5, false);
  EXPECT_DOUBLE_EQ(mid.tileOpacity, 1);
  EXPECT_GT(mid.stemGrowth, 0);
  EXPECT_LT(mid.stemGrowth, 1);
  EXPECT_GT(mid.wedgeClip, 26);
  EXPECT_LT(mid.wedgeClip, 46);
  EXPECT_DOUBLE_EQ(mid.pointer, 0);
  const auto end = VxSplashPainter::frameAt(1, false);
  // With reduced motion the time is overridden: 0 gives the same final picture as 1.
  const auto reduced = VxSplashPainter::frameAt(0, true);
  for (const auto& f : {end, reduced}) {
    EXPECT_DOUBLE_EQ(f.tileScale, 1);
    EXPECT_DOUBLE_EQ(f.wedgeClip, 46);
    EXPECT_DOUBLE_EQ(f.name, 1);
  }

  test::ScopedReducedMotion on(true);
  VxSplashMark splash;
  bool finished = false;
  splash.start([&] { finished = true; });
  // Checked without turning the loop, so the callback must run inside start(), and on a splash
  // that was never shown.
  EXPECT_TRUE(finished);
  EXPECT_FALSE(splash.running());
  EXPECT_DOUBLE_EQ(splash.t(), 1);
  EXPECT_TRUE(splash.reducedMotion());
}

TEST_F(ControlsTest, SplashAnimationRunsToItsEnd) {
  test::ScopedReducedMotion motion(false);
  VxSplashMark splash;
  // Shown before start() because the animation needs a mapped widget with a frame clock.
  show(splash);
  bool finished = false;
  splash.start([&] { finished = true; });
  EXPECT_TRUE(splash.running());
  ASSERT_TRUE(test::runLoopUntil([&] { return finished; }));
  EXPECT_DOUBLE_EQ(splash.t(), 1);
  EXPECT_DOUBLE_EQ(splash.nameLabel().get_parent()->get_opacity(), 1);
}

TEST_F(ControlsTest, PopInFadesInOnFirstDisplayOrAppearsAtOnce) {
  {
    test::ScopedReducedMotion reduced(true);
    Gtk::Label text("panel");
    VxPopIn pop(text);
    show(pop);
    EXPECT_FALSE(pop.animating());
    EXPECT_EQ(pop.get_opacity(), 1);
    EXPECT_EQ(pop.scale(), 1);
    // Empties the window before this block's widgets are destroyed, leaving room for the second
    // one below.
    window_.remove();
  }
  test::ScopedReducedMotion motion(false);
  Gtk::Label text("panel");
  VxPopIn pop(text);
  show(pop);
  EXPECT_TRUE(pop.animating());
  ASSERT_TRUE(test::runLoopUntil([&] { return !pop.animating(); }));
  EXPECT_EQ(pop.get_opacity(), 1);
  EXPECT_EQ(pop.scale(), 1);
}

TEST_F(ControlsTest, FadeThroughKeepsEveryPageAliveAndShowsTheSelectedOne) {
  Gtk::Label a("home");
  Gtk::Label b("history");
  Gtk::Label c("settings");
  VxFadeThrough pages({&a, &b, &c});
  show(pages);
  EXPECT_EQ(pages.shown(), 0);
  EXPECT_TRUE(a.get_mapped());
  {
    test::ScopedReducedMotion reduced(true);
    pages.setSelected(2);
    EXPECT_EQ(pages.shown(), 2);
    EXPECT_FALSE(pages.animating());
  }
  test::ScopedReducedMotion motion(false);
  pages.setSelected(1);
  EXPECT_EQ(pages.selected(), 1);
  // selected() changes at once, while shown() follows only after the old page has faded out.
  EXPECT_EQ(pages.shown(), 2);  // the current page fades out first
  // Both conditions are needed, since the new page is already the shown one while it is still
  // fading in.
  ASSERT_TRUE(test::runLoopUntil([&] { return pages.shown() == 1 && !pages.animating(); }));
  EXPECT_TRUE(b.get_mapped());
  EXPECT_FALSE(c.get_mapped());
  EXPECT_EQ(b.get_parent()->get_opacity(), 1);
  EXPECT_EQ(c.get_parent()->get_opacity(), 1);  // ready for its next turn
  pages.setSelected(7);                         // out of range: ignored
  EXPECT_EQ(pages.selected(), 1);
  // Each page sits in a wrapper that is the direct child of the control; the wrapper carries the
  // opacity, hence get_parent() above.
  EXPECT_EQ(a.get_parent()->get_parent(), &pages);
}

TEST_F(ControlsTest, SmallControlsBuild) {
  VxSessionMark mark(false, 42);
  EXPECT_EQ(mark.latencyText(), "42 ms");
  VxAvatar avatar("NO", 40);
  EXPECT_EQ(avatar.initials(), "NO");
  VxEmpty empty("No session yet.", VxIconKind::clock);
  EXPECT_EQ(empty.label().get_text(), "No session yet.");
  EXPECT_EQ(empty.icon().size(), 36);
  VxKeyValue kv({{"ID", VxKeyValue::textValue("123 456 782")}, {"Platform", VxKeyValue::textValue("linux")}});
  EXPECT_EQ(kv.rowCount(), 2);
  EXPECT_TRUE(hasClass(kv, "vx-key-value"));
  Gtk::Box all;
  all.pack_start(avatar);
  all.pack_start(empty);
  all.pack_start(kv);
  all.pack_start(mark);
  show(all);
  EXPECT_TRUE(avatar.get_mapped());
  // A lower bound, because pack_start expands by default and may give the avatar more than its 40
  // pixels.
  EXPECT_GE(avatar.get_allocated_width(), 40);
}

}  // namespace
}  // namespace vx
