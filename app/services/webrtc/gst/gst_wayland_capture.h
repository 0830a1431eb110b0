// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of a GNOME Wayland session as a local track: a remote-desktop
// session of its own (rt::MutterHost) records the monitor, and pipewiresrc
// reads its PipeWire stream. The track's source bin holds the session, so
// the session ends when the track is gone. The caps filter straight after
// pipewiresrc is needed (without one it never leaves PAUSED), and the
// compositor sends frames only when the screen changes, so pipewiresrc
// repeats the last frame (its keep-alive) and a videorate sets the capture's
// rate: the encoder always has a picture, also for a viewer whose first
// frames went out before the connection was up, or who asks for a key frame.
// Main thread.
#pragma once

#include <memory>
#include <optional>

#include "app/services/webrtc/gst/gst_local_track.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/task.h"
#include "runtime/mutter_host.h"

namespace vx::webrtc::gst {

class GstWaylandCapture {
 public:
  // The monitor of the compositor's layout whose rectangle is `region`
  // (the input channel lists the same layout); none: the primary monitor.
  // Raises when the session cannot start.
  static Task<std::shared_ptr<GstLocalTrack>> display(std::shared_ptr<rt::MutterHost> host,
                                                      std::optional<CaptureRegion> region, int frameRate,
                                                      bool drawCursor);
  // The connector of the monitor at `region`, "" when none matches.
  static std::string connectorAt(const std::vector<rt::MutterMonitor>& monitors,
                                 const std::optional<CaptureRegion>& region);
};

}  // namespace vx::webrtc::gst
