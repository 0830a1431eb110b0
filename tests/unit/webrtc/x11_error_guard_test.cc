// SPDX-License-Identifier: GPL-3.0-or-later
// The X error guard: an X protocol error no longer ends the process, and a
// handler that was there before (the toolkit's) still gets every error.
#include "app/services/webrtc/gst/x11_error_guard.h"

// gtest before Xlib (in its own block, which keeps the order): Xlib's
// macros (None, Bool) break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include "tests/support/log_capture.h"

namespace vx::webrtc::gst {
namespace {

int toolkitErrors = 0;
int toolkitHandler(Display*, XErrorEvent*) {
  ++toolkitErrors;
  return 0;
}

// Frees a pixmap that does not exist and waits for the server's answer.
void provokeBadPixmap(Display* d) {
  XFreePixmap(d, 0x1fffffff);
  XSync(d, False);
}

TEST(X11ErrorGuard, AnXErrorIsLoggedInsteadOfEndingTheProgramAndAnEarlierHandlerKeepsItsErrors) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);

  // Without an earlier handler: Xlib's default would exit here.
  XSetErrorHandler(nullptr);
  installX11ErrorGuard();
  {
    test::LogCapture logs;
    provokeBadPixmap(d);
    EXPECT_TRUE(logs.contains("x11: error ignored: BadPixmap")) << "no log line for the error";
  }
  XCloseDisplay(d);
}

TEST(X11ErrorGuardChain, AHandlerInstalledBeforeTheGuardStillHandlesErrors) {
  // A separate program state is needed (the guard installs once): run this
  // case in a child so that the toolkit's handler is there first.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  EXPECT_EXIT(
      {
        XSetErrorHandler(&toolkitHandler);
        installX11ErrorGuard();
        Display* d = XOpenDisplay(nullptr);
        if (!d) std::_Exit(3);
        provokeBadPixmap(d);
        std::_Exit(toolkitErrors == 1 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx::webrtc::gst
