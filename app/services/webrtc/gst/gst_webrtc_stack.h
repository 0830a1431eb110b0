// SPDX-License-Identifier: GPL-3.0-or-later
// The WebRTC stack on GStreamer 1.22: peer connections on webrtcbin, screen
// capture with ximagesrc (or, on GNOME Wayland, pipewiresrc on a screen cast
// of the compositor's), camera and microphone through v4l2src and
// pulsesrc, desktop sources from XRandR, and renderers fed by appsink.
// Initialises GStreamer on first use. Main thread.
#pragma once

#include <memory>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::rt {
class MutterHost;
}

namespace vx::webrtc::gst {

class GstWebRtcStack : public WebRtcStack {
 public:
  // Captures through `wayland` when there is one: by default the process's
  // (rt::MutterHost::forProcess, null outside GNOME Wayland).
  GstWebRtcStack();
  explicit GstWebRtcStack(std::shared_ptr<rt::MutterHost> wayland);

  Task<std::shared_ptr<PeerConnection>> createPeerConnection(const PeerConnectionConfig& config) override;
  Task<std::shared_ptr<MediaStream>> getDisplayMedia(const DisplayMediaOptions& options) override;
  Task<std::shared_ptr<MediaStream>> getUserMedia(const UserMediaOptions& options) override;
  Task<std::vector<DesktopSource>> desktopSources() override;
  std::shared_ptr<VideoRenderer> createVideoRenderer() override;
  std::shared_ptr<MediaRecorder> createRecorder(const std::shared_ptr<MediaStream>& stream) override;

 private:
  std::shared_ptr<rt::MutterHost> wayland_;
};

}  // namespace vx::webrtc::gst
