// Reads the X screen's size and its XRandR monitors, for display capture
// and the list of desktop sources. Opens its own short-lived connection to
// the display named by $DISPLAY. Main thread.
#pragma once

#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class X11Screens {
 public:
  struct Monitor {
    std::string name;
    CaptureRegion region;
  };

  // Throws std::runtime_error when the display cannot be opened.
  static CaptureRegion screen();
  // Monitors in XRandR order; throws when the display or XRandR is missing.
  static std::vector<Monitor> monitors();
};

}  // namespace vx::webrtc::gst
