// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingWebRtcStack: the real GStreamer WebRTC stack, keeping every peer
// connection it made (as a TappingPeerConnection) so that a test can read the
// senders, the connection state and the data channels behind an engine.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "tests/support/tapping_peer_connection.h"

namespace vx::test {

class RecordingWebRtcStack : public webrtc::WebRtcStack {
 public:
  Task<std::shared_ptr<webrtc::PeerConnection>> createPeerConnection(
      const webrtc::PeerConnectionConfig& config) override;
  Task<std::shared_ptr<webrtc::MediaStream>> getDisplayMedia(const webrtc::DisplayMediaOptions& o) override {
    return real_.getDisplayMedia(o);
  }
  Task<std::shared_ptr<webrtc::MediaStream>> getUserMedia(const webrtc::UserMediaOptions& o) override {
    return real_.getUserMedia(o);
  }
  Task<std::vector<webrtc::DesktopSource>> desktopSources() override { return real_.desktopSources(); }
  std::shared_ptr<webrtc::VideoRenderer> createVideoRenderer() override { return real_.createVideoRenderer(); }
  std::shared_ptr<webrtc::MediaRecorder> createRecorder(const std::shared_ptr<webrtc::MediaStream>& s) override {
    return real_.createRecorder(s);
  }

  // Every peer connection made, oldest first.
  std::vector<std::shared_ptr<TappingPeerConnection>> made;

 private:
  webrtc::gst::GstWebRtcStack real_;
};

}  // namespace vx::test
