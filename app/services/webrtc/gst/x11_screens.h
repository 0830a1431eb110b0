// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the X screen's size and its monitors, for display capture and the
// list of desktop sources, through the reading input and screenshots share
// (runtime/x11_monitors.h), so that source "screen:N" is the input channel's
// screen N. Opens its own short-lived connection to the display named by
// $DISPLAY. Main thread.
#pragma once

#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"
#include "runtime/x11_monitors.h"

namespace vx::webrtc::gst {

class X11Screens {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  static CaptureRegion screen();
  // The monitors in the shared order, never empty; throws when the display
  // cannot be opened.
  static std::vector<rt::X11Monitor> monitors();
  static CaptureRegion regionOf(const rt::X11Monitor& monitor);
};

}  // namespace vx::webrtc::gst
