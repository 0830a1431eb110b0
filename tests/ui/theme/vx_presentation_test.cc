// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs, sheets and snack bars over a real window: where they appear, how
// they close and complete, the barrier rule, and the snack bar's absence
// without a host.
#include "app/theme/vx_presentation.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/theme/vx_overlay_host.h"
#include "base/virtual_scheduler.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vx {
namespace {

// Shows snacks, dialogs and sheets over a real GTK window and watches them through the host's
// layer count, the widgets themselves and the task each dialog returns. installHost() wraps the
// page in an overlay host, while tests that add content_ directly take the path without one. The
// builder passed to a dialog receives a handle; closing through it or dismissing the dialog
// completes the task, and awaiting that task yields the result. Members are destroyed in reverse
// order, so the host goes before the page it wraps and the window after both.
class VxPresentationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  void SetUp() override {
    theme_.applyNow(false);
    window_.set_default_size(800, 600);
  }

  // Waits until the host is mapped, so that layers added afterwards join a window that is really
  // on screen. The host stays owned by host_; the window only contains it.
  VxOverlayHost& installHost() {
    host_ = std::make_unique<VxOverlayHost>(content_);
    window_.add(*host_);
    window_.show_all();
    test::runLoopUntil([&] { return host_->get_mapped(); });
    return *host_;
  }

  static std::unique_ptr<Gtk::Widget> label(const char* text) { return std::make_unique<Gtk::Label>(text); }

  VxThemeManager theme_;
  Gtk::Window window_;
  Gtk::Label content_{"page"};
  std::unique_ptr<VxOverlayHost> host_;
};

TEST_F(VxPresentationTest, HostRegistersOnItsWindow) {
  EXPECT_EQ(VxOverlayHost::of(window_), nullptr);
  auto& host = installHost();
  EXPECT_EQ(VxOverlayHost::of(window_), &host);
  // Takes the host out of the window without destroying it, as host_ still owns it. The lookup
  // must therefore depend on the host's place in the window, not on its lifetime.
  window_.remove();
  EXPECT_EQ(VxOverlayHost::of(window_), nullptr);
}

TEST_F(VxPresentationTest, SnackWithoutAHostDoesNothing) {
  window_.add(content_);
  window_.show_all();
  showVxSnack(window_, "Copied");
  // The window's only child is still the page, so nothing was wrapped around it or put in its
  // place.
  EXPECT_EQ(window_.get_child(), &content_);
}

TEST_F(VxPresentationTest, SnackShowsForThreeSecondsAndANewOneReplacesIt) {
  auto& host = installHost();
  // Has to exist before the first snack, whose timer is then driven by virtual time.
  ScopedVirtualScheduler sched;
  showVxSnack(window_, "first");
  EXPECT_EQ(host.layerCount(), 1);
  sched->advance(std::chrono::milliseconds(2000));
  showVxSnack(window_, "second");
  EXPECT_EQ(host.layerCount(), 1);
  // The second snack appeared at 2000 ms, so it is due at 5000. This reaches 4999, well past 3000,
  // where the first snack's timer would have fired; the layer still being there proves that the
  // old timer does not remove the new snack.
  sched->advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(host.layerCount(), 1);
  sched->advance(std::chrono::milliseconds(1));
  EXPECT_EQ(host.layerCount(), 0);
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST_F(VxPresentationTest, DialogCompletesWithTheResultGivenToItsHandle) {
  test::ScopedReducedMotion reduced(true);
  auto& host = installHost();
  std::optional<VxDialogHandle> handle;
  auto task = showVxDialog(window_, [&](const VxDialogHandle& h) {
    handle = h;
    return label("Allow this device?");
  });
  EXPECT_EQ(host.layerCount(), 1);
  // The builder runs inside showVxDialog, so the handle is already set when the call returns.
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->open());
  handle->close(7);
  EXPECT_FALSE(handle->open());
  // The value given to close() comes out of the task unchanged, here 7.
  EXPECT_EQ(test::await(task), 7);
  EXPECT_EQ(host.layerCount(), 0);
  handle->close(8);  // after closing: harmless
}

TEST_F(VxPresentationTest, DialogAnimatesInAndOutWhenMotionIsAllowed) {
  test::ScopedReducedMotion motion(false);
  auto& host = installHost();
  std::optional<VxDialogHandle> handle;
  Gtk::Widget* panel = nullptr;
  auto task = showVxDialog(window_, [&](const VxDialogHandle& h) {
    handle = h;
    auto l = label("panel");
    panel = l.get();
    return l;
  });
  // The panel sits two levels below the barrier. The class check on the next line guards this
  // assumption, so a changed nesting fails there and not in the opacity checks.
  Gtk::Widget* barrier = panel->get_parent()->get_parent();
  ASSERT_TRUE(barrier->get_style_context()->has_class("vx-barrier"));
  EXPECT_LT(barrier->get_opacity(), 1.0);
  ASSERT_TRUE(test::runLoopUntil([&] { return barrier->get_opacity() == 1.0; }));
  handle->close(1);
  // close() only starts the way out; the layer stays until the fade ends, and the task completes
  // with the layer already removed.
  EXPECT_EQ(host.layerCount(), 1);  // still fading out
  EXPECT_EQ(test::await(task), 1);
  EXPECT_EQ(host.layerCount(), 0);
}

TEST_F(VxPresentationTest, DialogWithoutAHostIsAModalWindowAndClosingItDismisses) {
  test::ScopedReducedMotion reduced(true);
  window_.add(content_);
  window_.show_all();
  Gtk::Widget* panel = nullptr;
  auto task = showVxDialog(window_, [&](const VxDialogHandle&) {
    auto l = label("panel");
    panel = l.get();
    return l;
  });
  auto* dialogWindow = dynamic_cast<Gtk::Window*>(panel->get_toplevel());
  ASSERT_NE(dialogWindow, nullptr);
  EXPECT_NE(dialogWindow, &window_);
  EXPECT_TRUE(dialogWindow->get_modal());
  EXPECT_EQ(dialogWindow->get_transient_for(), &window_);
  GdkEvent* del = gdk_event_new(GDK_DELETE);
  // gdk_event_free() releases the event's window, so the event needs a reference of its own.
  // Without it the dialog's window would lose one it still relies on.
  del->any.window = GDK_WINDOW(g_object_ref(dialogWindow->get_window()->gobj()));
  gtk_main_do_event(del);
  gdk_event_free(del);
  EXPECT_EQ(test::await(task), kVxDialogDismissed);
}

TEST_F(VxPresentationTest, NonDismissibleDialogIgnoresClicksOnTheBarrier) {
  test::ScopedReducedMotion reduced(true);
  installHost();
  // Runs the same click against both settings, first where the dialog must survive it and then
  // where it must close.
  for (bool dismissible : {false, true}) {
    Gtk::Widget* panel = nullptr;
    std::optional<VxDialogHandle> handle;
    auto task = showVxDialog(
        window_,
        [&](const VxDialogHandle& h) {
          handle = h;
          auto l = label("panel");
          panel = l.get();
          return l;
        },
        dismissible);
    test::runLoopUntil([&] { return panel->get_mapped(); });
    Gtk::Widget* barrier = panel->get_parent()->get_parent();
    EXPECT_EQ(barrier->get_accessible()->get_name(), "Dismiss");
    // A real click on the barrier, 5 units inside the window's corner
    // (outside the centred panel), repeated until the barrier saw a press:
    // the X server may map the layer's window after GTK marked it mapped.
    int presses = 0;
    barrier->signal_button_press_event().connect(
        [&presses](GdkEventButton*) {
          ++presses;
          // Returning false lets the press travel on to the barrier's own handling, which is what
          // the test is about; returning true would swallow it. The false below connects this
          // handler ahead of the default one.
          return false;
        },
        false);
    Display* display = gdk_x11_get_default_xdisplay();
    for (int attempt = 0; attempt < 50 && presses == 0; ++attempt) {
      int x = 0;
      int y = 0;
      // XTest wants screen coordinates, so the barrier's origin is read afresh on each attempt.
      // With at most 50 attempts of 100 ms, the loop gives up after about five seconds.
      barrier->get_window()->get_origin(x, y);
      XTestFakeMotionEvent(display, -1, x + 5, y + 5, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XSync(display, False);
      test::runLoopUntil([&] { return presses > 0; }, std::chrono::milliseconds(100));
    }
    ASSERT_GT(presses, 0);
    // Leaves time for a dismissal to take effect, so that a dialog still open afterwards means the
    // click was ignored and not just unprocessed.
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(handle->open(), !dismissible) << dismissible;
    if (dismissible) {
      EXPECT_EQ(test::await(task), kVxDialogDismissed);
    } else {
      // The surviving dialog is closed by hand, so that its layer does not cover the one of the
      // next round.
      handle->close(3);
      EXPECT_EQ(test::await(task), 3);
    }
  }
}

TEST_F(VxPresentationTest, DialogOpenWhenItsHostGoesAwayCompletesAsDismissed) {
  test::ScopedReducedMotion reduced(true);
  installHost();
  // Not dismissible by the user, yet losing the host must still complete the task, or whoever
  // awaits it would wait forever.
  auto task = showVxDialog(window_, [](const VxDialogHandle&) { return label("panel"); }, false);
  window_.remove();
  host_.reset();
  EXPECT_EQ(test::await(task), kVxDialogDismissed);
}

TEST_F(VxPresentationTest, SheetIsAtMost420WideAndScrollsTallContent) {
  test::ScopedReducedMotion reduced(true);
  installHost();
  Gtk::Widget* content = nullptr;
  std::optional<VxDialogHandle> handle;
  auto task = showVxSheet(window_, [&](const VxDialogHandle& h) {
    handle = h;
    auto tall = std::make_unique<Gtk::Label>("tall");
    // Far taller than the 600 unit window, so the sheet can only fit by scrolling.
    tall->set_size_request(200, 2000);
    content = tall.get();
    return tall;
  });
  test::runLoopUntil([&] { return content->get_mapped(); });
  // Climbs from the content to the nearest scrolled window, since GTK may put a viewport in
  // between.
  Gtk::Widget* w = content;
  Gtk::ScrolledWindow* sheet = nullptr;
  while (w && !(sheet = dynamic_cast<Gtk::ScrolledWindow*>(w))) w = w->get_parent();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->get_style_context()->has_class("vx-sheet"));
  test::runLoopFor(std::chrono::milliseconds(50));
  EXPECT_LE(sheet->get_allocated_width(), 420);
  // For a window 600 high the sheet may take at most 552.
  EXPECT_LE(sheet->get_allocated_height(), window_.get_allocated_height() - 48);
  handle->close(0);
  EXPECT_EQ(test::await(task), 0);
}

}  // namespace
}  // namespace vx
