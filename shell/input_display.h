// SPDX-License-Identifier: GPL-3.0-or-later
// The input channel's own X connection (`Dpy`). Opened at most once, on the
// first call that needs it, and only in an X11 session: when
// XDG_SESSION_TYPE is "wayland" or DISPLAY is not set no connection is ever
// made. Separate from the toolkit's connection. Main thread only.
#pragma once

#include <memory>

// Xlib's connection type, declared without Xlib's macros (Success, None, Bool)
// reaching every file that includes this one.
struct _XDisplay;

namespace vx::shell {

class InputDisplay {
 public:
  InputDisplay() = default;
  InputDisplay(const InputDisplay&) = delete;
  InputDisplay& operator=(const InputDisplay&) = delete;

  // The connection, or nullptr when there is none; tries only once.
  _XDisplay* get();
  // A connection with the XTest extension: the condition of every injection.
  bool canInject();

 private:
  bool tried_ = false;
  bool xtest_ = false;
  struct Closer {
    void operator()(_XDisplay* d) const;
  };
  std::unique_ptr<_XDisplay, Closer> display_;
};

}  // namespace vx::shell
