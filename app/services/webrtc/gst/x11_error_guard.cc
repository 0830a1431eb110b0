// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/x11_error_guard.h"

#include <X11/Xlib.h>

#include <mutex>
#include <string>

#include "base/log.h"

namespace vx::webrtc::gst {

namespace {

using Handler = int (*)(Display*, XErrorEvent*);
Handler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (previousHandler) return previousHandler(display, error);
  char text[256] = {0};
  XGetErrorText(display, error->error_code, text, sizeof text - 1);
  // Runs on whichever thread made the failing request; log() only writes a line.
  log(LogLevel::kWarning, "x11: error ignored: " + std::string(text) + " (request " +
                              std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
  return 0;
}

}  // namespace

void installX11ErrorGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Setting no handler installs Xlib's default and gives back the one
    // before it; setting ours then gives back the default's address, which
    // tells the toolkit's handler (kept and called) from Xlib's (replaced).
    Handler before = XSetErrorHandler(nullptr);
    Handler xlibDefault = XSetErrorHandler(&onXError);
    previousHandler = before == xlibDefault ? nullptr : before;
  });
}

}  // namespace vx::webrtc::gst
