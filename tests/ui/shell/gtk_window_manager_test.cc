// SPDX-License-Identifier: GPL-3.0-or-later
// The window-manager facility against a real GtkWindow on the X server (no
// window manager runs under the test display, so the X server applies moves
// and resizes directly and state hints are read from the window's
// properties).
#include "runtime/gtk_window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/loop.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vx::rt {
namespace {

using test::runLoopUntil;

// Each test starts with a fresh top-level window that is neither realized nor mapped, wrapped by
// its own facility. Tests change the window through wm_ and check the result from outside it, by
// asking GTK or the X server.
class GtkWindowManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The fixture's own reference keeps window_ a valid pointer after a test has closed or
    // destroyed the window, so TearDown can still use it.
    g_object_ref_sink(window_);
    gtk_container_add(GTK_CONTAINER(window_), gtk_label_new("facility"));
    // Only the label is shown here; the window itself stays hidden until a test calls show().
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(window_)));
    wm_ = std::make_unique<GtkWindowManager>(window_);
  }
  void TearDown() override {
    // The facility goes first, while the window it was built on still exists.
    wm_.reset();
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
    // Lets events left over from the destroyed window drain before the next test creates its own.
    test::runLoopFor(std::chrono::milliseconds(20));
  }

  // Where the X server has the window now, and its size.
  Rect serverGeometry() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
    // There is no GdkWindow before realization or after destruction; the empty Rect stands for
    // both.
    if (!w) return {};
    Display* d = GDK_WINDOW_XDISPLAY(w);
    Window child;
    int x = 0;
    int y = 0;
    // Translates the window's own origin (0,0) into root coordinates with a round trip to the
    // server. The size below comes from GDK's record, which follows once the loop has handled the
    // server's events.
    XTranslateCoordinates(d, GDK_WINDOW_XID(w), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return Rect{x, y, gdk_window_get_width(w), gdk_window_get_height(w)};
  }
  bool settlesAt(const Rect& r) {
    // Both views must agree in the same pass: a match on the server alone would not prove that
    // bounds() has caught up. False means they did not agree before the wait ran out.
    return runLoopUntil([&] { return serverGeometry() == r && wm_->bounds() == r; });
  }
  std::vector<std::string> netWmState() const {
    // The window must be realized, since its GdkWindow is used without a null check.
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
    Display* d = GDK_WINDOW_XDISPLAY(w);
    Atom type;
    int format;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(d, GDK_WINDOW_XID(w), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == 0 &&
        data) {
      // Xlib hands back 32-bit property items as longs, which is the width of Atom, so the cast
      // also holds on 64-bit systems.
      auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(d, atoms[i]);
        names.emplace_back(name);
        XFree(name);
      }
      XFree(data);
    }
    return names;
  }
  bool mapped() const { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }

  GtkWindow* window_ = nullptr;
  std::unique_ptr<GtkWindowManager> wm_;
};

TEST_F(GtkWindowManagerTest, ShowsWithOrWithoutFocusAndHides) {
  EXPECT_FALSE(wm_->isVisible());
  wm_->show(false);
  EXPECT_TRUE(wm_->isVisible());
  EXPECT_TRUE(mapped());
  // Shown without activation, and later maps take the focus again.
  EXPECT_TRUE(gtk_window_get_focus_on_map(window_));
  // The second show() below therefore starts from a window that was mapped before, not from a new
  // one.
  wm_->hide();
  EXPECT_FALSE(wm_->isVisible());
  EXPECT_FALSE(mapped());
  wm_->show(true);
  EXPECT_TRUE(wm_->isVisible());
  wm_->focus();
  EXPECT_TRUE(wm_->isVisible());
}

TEST_F(GtkWindowManagerTest, MovesAndResizesToTheBoundsAskedFor) {
  wm_->show(true);
  // The steps first grow and then shrink the window, moving it each time, and end at the screen's
  // origin with an odd size.
  const Rect targets[] = {{50, 60, 700, 500}, {300, 10, 1040, 700}, {0, 0, 401, 77}};
  for (const auto& r : targets) {
    wm_->setBounds(r);
    EXPECT_TRUE(settlesAt(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
}

TEST_F(GtkWindowManagerTest, KeepsTheMinimumSizeWhenAskedForLess) {
  wm_->show(true);
  wm_->setBounds({20, 20, 800, 600});
  ASSERT_TRUE(settlesAt({20, 20, 800, 600}));
  wm_->setMinimumSize(400, 76);
  // Both sides are below the minimum, so 300x50 becomes 400x76 while the position stays at 20,20.
  wm_->setSize(300, 50);
  EXPECT_TRUE(settlesAt({20, 20, 400, 76}));
  // The new minimum exceeds the current size, so asking for the present 400x76 has to enlarge the
  // window to 960x620.
  wm_->setMinimumSize(960, 620);
  wm_->setSize(400, 76);
  EXPECT_TRUE(settlesAt({20, 20, 960, 620}));
}

TEST_F(GtkWindowManagerTest, PlacesTheWindowBottomRightOrCentredWithTheSizeJustAskedFor) {
  wm_->show(true);
  wm_->setBounds({10, 10, 800, 600});
  ASSERT_TRUE(settlesAt({10, 10, 800, 600}));
  // The resize has not reached the window when the placement is computed.
  wm_->setSize(400, 76);
  wm_->alignBottomRight();
  // Gives 1520,1004 on the 1920x1080 test screen. Computing from the old 800x600 would give
  // 1120,480 instead.
  EXPECT_TRUE(settlesAt({1920 - 400, 1080 - 76, 400, 76}));
  wm_->setSize(1040, 700);
  wm_->center();
  // Gives 440,190, again from the size requested just before.
  EXPECT_TRUE(settlesAt({(1920 - 1040) / 2, (1080 - 700) / 2, 1040, 700}));
}

TEST_F(GtkWindowManagerTest, AsksTheWindowManagerToKeepItAboveAndMaximised) {
  // Before mapping, the wishes travel as the window's initial state.
  gtk_widget_realize(GTK_WIDGET(window_));
  wm_->setAlwaysOnTop(true);
  wm_->maximize();
  EXPECT_TRUE(wm_->isAlwaysOnTop());
  wm_->show(false);
  auto state = netWmState();
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), state.end());
  // Once mapped, a state change is only a request to a window manager. None runs here, so just the
  // facility's own answer is checked.
  wm_->setAlwaysOnTop(false);
  EXPECT_FALSE(wm_->isAlwaysOnTop());
}

TEST_F(GtkWindowManagerTest, HidesAndRestoresAHeaderBarWithItsCloseButton) {
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_widget_show(header);
  // GTK warns when a title bar is set on a realized window, so this comes before show().
  gtk_window_set_titlebar(window_, header);
  wm_->show(true);

  wm_->setTitleBarStyle(TitleBarStyle::Hidden, false);
  EXPECT_FALSE(gtk_widget_get_visible(header));
  EXPECT_FALSE(gtk_window_get_decorated(window_));
  EXPECT_FALSE(gtk_window_get_deletable(window_));
  EXPECT_FALSE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(header)));

  wm_->setTitleBarStyle(TitleBarStyle::Normal, true);
  EXPECT_TRUE(gtk_widget_get_visible(header));
  EXPECT_TRUE(gtk_window_get_decorated(window_));
  EXPECT_TRUE(gtk_window_get_deletable(window_));
  EXPECT_TRUE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(header)));
}

// Sends the close request a window manager sends for the close button.
void RequestClose(GtkWindow* window) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  Display* d = GDK_WINDOW_XDISPLAY(w);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = GDK_WINDOW_XID(w);
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here this same process, which handles it when its loop next runs.
  XSendEvent(d, GDK_WINDOW_XID(w), False, NoEventMask, &ev);
  XFlush(d);
}

TEST_F(GtkWindowManagerTest, ReportsACloseRequestInsteadOfClosingWhilePrevented) {
  wm_->show(true);
  int requests = 0;
  bool destroyed = false;
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // can cast; the flag travels as user data.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  Connection listening = wm_->onCloseRequest([&] { ++requests; });
  wm_->setPreventClose(true);
  EXPECT_TRUE(wm_->isPreventClose());
  RequestClose(window_);
  ASSERT_TRUE(runLoopUntil([&] { return requests == 1; }));
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(wm_->isVisible());

  // A dropped listener hears nothing more.
  listening.reset();
  RequestClose(window_);
  // No condition marks the absence of a call, so a fixed time lets the request arrive. Closing
  // stays prevented even with nobody listening.
  test::runLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(destroyed);

  // Allowed again, the request closes the window; the facility stays usable.
  wm_->setPreventClose(false);
  RequestClose(window_);
  ASSERT_TRUE(runLoopUntil([&] { return destroyed; }));
  EXPECT_FALSE(wm_->isVisible());
  wm_->show(true);
  wm_->setBounds({1, 2, 300, 300});
  // With the window gone, show() and setBounds() have no effect and bounds() is empty.
  EXPECT_EQ(wm_->bounds(), Rect{});
}

TEST_F(GtkWindowManagerTest, DestroyEndsTheWindowAndLeavesTheFacilityQuiet) {
  wm_->show(true);
  bool destroyed = false;
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  wm_->destroy();
  // Checked without running the loop: destroy() has to take effect before it returns.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(wm_->isVisible());
  // These calls find no window; the test only needs them to return.
  wm_->hide();
  wm_->center();
  wm_->startDragging();
}

TEST_F(GtkWindowManagerTest, DragsTheWindowWithThePointer) {
  wm_->show(true);
  wm_->setBounds({100, 100, 400, 200});
  ASSERT_TRUE(settlesAt({100, 100, 400, 200}));
  Display* d = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(GTK_WIDGET(window_)));
  // Puts the pointer 100,50 inside the window, which the drag should preserve.
  XTestFakeMotionEvent(d, -1, 200, 150, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  // Lets GTK see the press before the drag starts from it.
  test::runLoopFor(std::chrono::milliseconds(50));
  wm_->startDragging();
  test::runLoopFor(std::chrono::milliseconds(50));
  // Five steps of 20,10 add up to 100,50, taking the window from 100,100 to 200,150.
  for (int step = 1; step <= 5; ++step) {
    XTestFakeMotionEvent(d, -1, 200 + step * 20, 150 + step * 10, CurrentTime);
    XSync(d, False);
    test::runLoopFor(std::chrono::milliseconds(20));
  }
  // Ends the drag and leaves no button held down on the shared display.
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(runLoopUntil([&] {
    Rect g = serverGeometry();
    return g.x == 200 && g.y == 150;
  })) << serverGeometry().x
      << "," << serverGeometry().y;
}

}  // namespace
}  // namespace vx::rt
