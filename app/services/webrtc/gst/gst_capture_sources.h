// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the local source tracks: the X screen (ximagesrc), the camera
// (v4l2src) and the microphone or the desktop's sound (pulsesrc), each as a
// source bin wrapped in a GstLocalTrack. Raises when the device or the
// server behind it is missing, so that callers get a clear reason instead of
// a pipeline that never produces anything. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/webrtc/gst/gst_local_track.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstCaptureSources {
 public:
  // region must lie on the screen; absent = the whole screen.
  static std::shared_ptr<GstLocalTrack> display(std::optional<CaptureRegion> region, int frameRate, bool drawCursor);
  static std::shared_ptr<GstLocalTrack> camera(int width, int height, int frameRate);
  static std::shared_ptr<GstLocalTrack> microphone();
  // The sound the desktop plays (the default output's monitor).
  static std::shared_ptr<GstLocalTrack> desktopAudio();

  // The part of screen that region covers; throws when it is empty or
  // reaches outside the screen.
  static CaptureRegion clip(const CaptureRegion& screen, const std::optional<CaptureRegion>& region);
};

}  // namespace vx::webrtc::gst
