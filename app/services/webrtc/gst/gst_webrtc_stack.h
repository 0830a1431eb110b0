// SPDX-License-Identifier: GPL-3.0-or-later
// The WebRTC stack on GStreamer 1.22: peer connections on webrtcbin, screen
// capture with ximagesrc, camera and microphone through v4l2src and
// pulsesrc, desktop sources from XRandR, and renderers fed by appsink.
// Initialises GStreamer on first use. Main thread.
#pragma once

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstWebRtcStack : public WebRtcStack {
 public:
  GstWebRtcStack();

  Task<std::shared_ptr<PeerConnection>> createPeerConnection(const PeerConnectionConfig& config) override;
  Task<std::shared_ptr<MediaStream>> getDisplayMedia(const DisplayMediaOptions& options) override;
  Task<std::shared_ptr<MediaStream>> getUserMedia(const UserMediaOptions& options) override;
  Task<std::vector<DesktopSource>> desktopSources() override;
  std::shared_ptr<VideoRenderer> createVideoRenderer() override;
};

}  // namespace vx::webrtc::gst
