// SPDX-License-Identifier: GPL-3.0-or-later
// FakeWebRtcStack: the WebRTC stack for session tests. It makes
// FakePeerConnections (kept in creation order), answers display-media and
// user-media requests with fake streams (or the error the test sets),
// lists the desktop sources the test sets, and makes FakeVideoRenderers.
// Every object it makes writes into one shared call log. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"
#include "tests/support/fake_media.h"
#include "tests/support/fake_peer_connection.h"

namespace vx::test {

class FakeWebRtcStack : public webrtc::WebRtcStack {
 public:
  Task<std::shared_ptr<webrtc::PeerConnection>> createPeerConnection(
      const webrtc::PeerConnectionConfig& config) override;
  Task<std::shared_ptr<webrtc::MediaStream>> getDisplayMedia(const webrtc::DisplayMediaOptions& options) override;
  Task<std::shared_ptr<webrtc::MediaStream>> getUserMedia(const webrtc::UserMediaOptions& options) override;
  Task<std::vector<webrtc::DesktopSource>> desktopSources() override;
  std::shared_ptr<webrtc::VideoRenderer> createVideoRenderer() override;
  // The next recorder handed out (once), whatever the stream; none by
  // default, as a stack that cannot record.
  std::shared_ptr<webrtc::MediaRecorder> createRecorder(const std::shared_ptr<webrtc::MediaStream>& stream) override {
    recorderStreams.push_back(stream);
    return std::exchange(nextRecorder, nullptr);
  }

  // What the test controls.
  std::shared_ptr<webrtc::MediaRecorder> nextRecorder;
  std::optional<std::string> displayMediaError;
  // Display-media requests after this many succeed fail with displayMediaError.
  std::optional<int> displayMediaErrorAfter;
  std::optional<std::string> userMediaError;
  bool userMediaHasTracks = true;
  std::optional<std::string> desktopSourcesError = std::string("no desktop capturer");
  std::vector<webrtc::DesktopSource> sources;

  // What the test sees.
  std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
  std::vector<std::shared_ptr<FakePeerConnection>> peers;
  std::vector<webrtc::DisplayMediaOptions> displayRequests;
  std::vector<std::shared_ptr<FakeMediaStream>> displayStreams;
  std::vector<webrtc::UserMediaOptions> userRequests;
  std::vector<std::shared_ptr<FakeMediaStream>> userStreams;
  std::vector<std::shared_ptr<FakeVideoRenderer>> renderers;
  std::vector<std::shared_ptr<webrtc::MediaStream>> recorderStreams;

  FakePeerConnection& pc() const { return *peers.back(); }

 private:
  int nextId_ = 1;
};

}  // namespace vx::test
