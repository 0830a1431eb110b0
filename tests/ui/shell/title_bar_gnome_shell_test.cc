// SPDX-License-Identifier: GPL-3.0-or-later
// Under a window manager that calls itself "GNOME Shell" the main window gets
// a header bar titled "Vexel" with a close button. The window manager is
// announced the way EWMH window managers do it (a check window named on the
// root window) before the toolkit first asks, in this process of its own,
// because the toolkit remembers the answer.
#include <gtest/gtest.h>

#include "shell/my_application.h"
#include "tests/ui/shell/application_runner.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Announces a window manager with the given name for the life of the object.
class AnnouncedWindowManager {
 public:
  explicit AnnouncedWindowManager(const char* name) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    Window root = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom wmName = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, check_, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check_), 1);
    XChangeProperty(display_, check_, wmName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name),
                    static_cast<int>(strlen(name)));
    XChangeProperty(display_, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check_), 1);
    XSync(display_, False);
  }
  ~AnnouncedWindowManager() {
    if (!display_) return;
    XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
    XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
  Window check_ = 0;
};

TEST(MyApplicationUnderGnomeShell, InstallsAHeaderBarWithTitleAndCloseButton) {
  AnnouncedWindowManager gnome("GNOME Shell");
  ASSERT_TRUE(gnome.ok()) << "no X display";
  bool inspected = false;
  vx::test::RunApplication({{},
                            [](GtkWindow* window, VxRtView*) {
                              GtkWidget* titlebar = gtk_window_get_titlebar(window);
                              ASSERT_NE(titlebar, nullptr);
                              ASSERT_TRUE(GTK_IS_HEADER_BAR(titlebar));
                              EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(titlebar)), "Vexel");
                              EXPECT_TRUE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(titlebar)));
                              EXPECT_TRUE(gtk_widget_get_visible(titlebar));
                            }},
                           &inspected);
  EXPECT_TRUE(inspected);
}

}  // namespace
