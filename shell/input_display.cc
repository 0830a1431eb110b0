// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <glib.h>

namespace vx::shell {

void InputDisplay::Closer::operator()(Display* d) const { XCloseDisplay(d); }

Display* InputDisplay::get() {
  if (tried_) return display_.get();
  tried_ = true;
  const char* session = g_getenv("XDG_SESSION_TYPE");
  if (session && g_strcmp0(session, "wayland") == 0) return nullptr;
  if (!g_getenv("DISPLAY")) return nullptr;
  display_.reset(XOpenDisplay(nullptr));
  if (display_) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_.get(), &eventBase, &errorBase, &major, &minor);
  }
  return display_.get();
}

// get() must run first, because it fills in xtest_.
bool InputDisplay::canInject() { return get() != nullptr && xtest_; }

}  // namespace vx::shell
