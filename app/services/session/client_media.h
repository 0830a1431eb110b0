// SPDX-License-Identifier: GPL-3.0-or-later
// ClientMedia: the client's media. It shows the host's screen (the renderer
// exists from the peer connection on and takes the first video stream that
// arrives) and turns this side's camera and microphone on and off: a track
// added to or removed from the peer connection, then a fresh offer.
//
// It owns the screen renderer, the camera and microphone streams and their
// senders. It touches the session's cameraOn/micOn through
// MediaSession (stored, then told with mediaChanged()), the peer
// connection and the renegotiation through the same interface, and the
// WebRTC stack. The session is held weakly; a toggle in flight keeps it
// alive, as the engine's own coroutines do. Owned through shared_ptr
// (create()). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/session/media_session.h"
#include "app/services/session/session_state.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/task.h"

namespace vx {

class ClientMedia : public std::enable_shared_from_this<ClientMedia> {
 public:
  using Session = MediaSession;

  static std::shared_ptr<ClientMedia> create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                             std::weak_ptr<Session> session);
  ClientMedia(const ClientMedia&) = delete;
  ClientMedia& operator=(const ClientMedia&) = delete;

  // Creates the screen renderer unless it exists.
  void prepareRenderer();
  const std::shared_ptr<webrtc::VideoRenderer>& screenRenderer() const { return screenRenderer_; }
  // The host's screen arrived.
  void showRemoteVideo(std::shared_ptr<webrtc::MediaStream> stream);
  bool remoteVideoShown() const { return remoteVideoShown_; }
  // The stream shown, for recording; null before it arrived.
  const std::shared_ptr<webrtc::MediaStream>& remoteStream() const { return remoteStream_; }

  // None on success, else "not_connected", "no_camera" / "no_microphone",
  // "media_failed".
  Task<std::optional<std::string>> toggle(bool camera);

  // Clean-up: stops the camera and the microphone; true when either was on
  // (the observers are not told here).
  bool release();
  // Disposes the renderer.
  void dispose();

 private:
  ClientMedia(std::shared_ptr<webrtc::WebRtcStack> stack, std::weak_ptr<Session> session);
  Task<void> removeLocalMedia(std::shared_ptr<webrtc::RtpSender> sender, std::shared_ptr<webrtc::MediaStream> stream,
                              std::shared_ptr<webrtc::PeerConnection> pc);

  std::shared_ptr<webrtc::WebRtcStack> stack_;
  std::weak_ptr<Session> session_;
  std::shared_ptr<webrtc::VideoRenderer> screenRenderer_;
  bool remoteVideoShown_ = false;
  std::shared_ptr<webrtc::MediaStream> remoteStream_;
  std::shared_ptr<webrtc::MediaStream> cameraStream_;
  std::shared_ptr<webrtc::RtpSender> cameraSender_;
  std::shared_ptr<webrtc::MediaStream> micStream_;
  std::shared_ptr<webrtc::RtpSender> micSender_;
};

}  // namespace vx
