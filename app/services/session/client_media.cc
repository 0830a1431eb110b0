// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/client_media.h"

#include <utility>

#include "app/services/session/media_streams.h"
#include "base/log.h"

namespace vx {

std::shared_ptr<ClientMedia> ClientMedia::create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                                 std::weak_ptr<Session> session) {
  // The constructor is private, so make_shared cannot reach it. Shared ownership is required
  // because toggle() calls shared_from_this().
  return std::shared_ptr<ClientMedia>(new ClientMedia(std::move(stack), std::move(session)));
}

ClientMedia::ClientMedia(std::shared_ptr<webrtc::WebRtcStack> stack, std::weak_ptr<Session> session)
    : stack_(std::move(stack)), session_(std::move(session)) {}

void ClientMedia::prepareRenderer() {
  if (!screenRenderer_) screenRenderer_ = stack_->createVideoRenderer();
}

void ClientMedia::showRemoteVideo(std::shared_ptr<webrtc::MediaStream> stream) {
  prepareRenderer();
  remoteStream_ = stream;
  screenRenderer_->setStream(std::move(stream));
  remoteVideoShown_ = true;
}

Task<std::optional<std::string>> ClientMedia::toggle(bool camera) {
  // Keeps this object alive across the suspensions below, even if its owner lets go.
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session || !session->peerConnection() || session->state().role == SessionRole::host) {
    co_return std::string("not_connected");
  }
  try {
    bool on = camera ? session->state().cameraOn : session->state().micOn;
    if (on) {
      // The members are emptied before the first suspension, so a release() that runs during the
      // removal finds nothing left to stop a second time.
      auto sender = camera ? std::exchange(cameraSender_, nullptr) : std::exchange(micSender_, nullptr);
      auto stream = camera ? std::exchange(cameraStream_, nullptr) : std::exchange(micStream_, nullptr);
      session->storeState([camera](SessionState& state) { (camera ? state.cameraOn : state.micOn) = false; });
      auto pc = session->peerConnection();
      co_await removeLocalMedia(sender, stream, pc);
    } else {
      webrtc::UserMediaOptions options;
      // One kind is captured per call: camera true asks for video only, false for audio only.
      options.audio = !camera;
      options.video = camera;
      auto kind = camera ? webrtc::TrackKind::video : webrtc::TrackKind::audio;
      auto stream = co_await stack_->getUserMedia(options);
      auto track = firstTrack(stream, kind);
      if (!track) {
        // The stream can exist without the wanted track, so it is released before the error is
        // returned.
        stopAndDispose(stream);
        co_return std::string(camera ? "no_camera" : "no_microphone");
      }
      // The session may have ended or lost its connection while capture was starting, so both are
      // checked again. The new stream is not yet in a member and release() could not reach it,
      // hence the clean-up here.
      auto pc = session->peerConnection();
      if (!pc || session->stopped()) {
        stopAndDispose(stream);
        co_return std::string("not_connected");
      }
      auto sender = co_await pc->addTrack(track, stream);
      (camera ? cameraSender_ : micSender_) = sender;
      (camera ? cameraStream_ : micStream_) = stream;
      session->storeState([camera](SessionState& state) { (camera ? state.cameraOn : state.micOn) = true; });
    }
    // Observers are told after the flag is stored, so they read the new value.
    session->mediaChanged();
    co_await session->renegotiate();
    co_return std::nullopt;
  } catch (const std::exception& e) {
    log(std::string(camera ? "camera toggle failed: " : "microphone toggle failed: ") + e.what());
  }
  co_return std::string("media_failed");
}

// Takes its arguments by value because the caller has already cleared its members. A failed
// removeTrack is only logged, so the device is still stopped.
Task<void> ClientMedia::removeLocalMedia(std::shared_ptr<webrtc::RtpSender> sender,
                                         std::shared_ptr<webrtc::MediaStream> stream,
                                         std::shared_ptr<webrtc::PeerConnection> pc) {
  if (sender && pc) {
    try {
      co_await pc->removeTrack(sender);
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("removeTrack failed: ") + e.what());
    }
  }
  stopAndDispose(stream);
}

bool ClientMedia::release() {
  stopAndDispose(cameraStream_);
  stopAndDispose(micStream_);
  cameraStream_.reset();
  micStream_.reset();
  cameraSender_.reset();
  micSender_.reset();
  bool wasOn = false;
  if (auto session = session_.lock()) {
    // Read before the flags are cleared, or the result would always be false. It is also false
    // when the session is already gone.
    wasOn = session->state().cameraOn || session->state().micOn;
    session->storeState([](SessionState& state) {
      state.cameraOn = false;
      state.micOn = false;
    });
  }
  return wasOn;
}

// The pointer is kept, so prepareRenderer() does not create another renderer afterwards.
void ClientMedia::dispose() {
  if (screenRenderer_) screenRenderer_->dispose();
}

}  // namespace vx
