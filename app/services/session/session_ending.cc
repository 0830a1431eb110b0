// Ending, failing and the clean-up, in the order the session's resources
// depend on each other: timers, the injector's held input, signaling, the
// file service, local media, the channels, the peer connection, the key.
#include "base/errors.h"
#include "base/log.h"
#include "app/services/session/session_engine.h"
#include "app/services/session/control/session_control.h"

namespace vx {
namespace {

void stopTracks(const std::shared_ptr<webrtc::MediaStream>& stream) {
  if (!stream) return;
  for (const auto& track : stream->tracks()) {
    try {
      track->stop();
    } catch (const std::exception&) {
      // A track that cannot stop is released with its stream below.
    }
  }
  try {
    stream->dispose();
  } catch (const std::exception&) {
  }
}

}  // namespace

Task<void> SessionEngine::end(std::string reason, bool notifyRemote) {
  auto self = shared_from_this();
  // A second end while the first still sends its goodbyes does nothing.
  if (isFinal(phase_) || ending_) co_return;
  ending_ = true;
  reason_ = reason;
  endedAt_ = DateTime::now();
  if (notifyRemote) {
    co_await control_->sendEnd(reason);
    if (remotePeer_) signaling_->send(ByeMessage{requestId_, remotePeer_->vxId, reason});
  }
  setPhase(SessionPhase::ended);
  co_await cleanup();
}

void SessionEngine::fail(const std::string& reason) {
  if (isFinal(phase_)) return;
  if (!errorCode_) errorCode_ = reason;
  reason_ = reason;
  endedAt_ = DateTime::now();
  setPhase(SessionPhase::failed);
  spawn(cleanup(), "vexel: " + roleName() + ": clean-up failed: ");
}

Task<void> SessionEngine::cleanup() {
  auto self = shared_from_this();
  if (cleanedUp_) co_return;
  cleanedUp_ = true;
  bool host = role_ == SessionRole::host;
  bool control = hasRight(SessionRight::control);

  statsTimer_.cancel();
  cursorTimer_.cancel();
  if (host && control && injector_) co_await injector_->releaseAll();
  clipboardTimer_.cancel();
  reconnectTimer_.cancel();
  signalingSub_.cancel();
  if (pendingAnswer_) pendingAnswer_->fail(CancelledError("session ended"));
  // No recorder runs on this platform (recording is refused).
  if (host && control_->privacyOn() && injector_) co_await injector_->setPrivacyScreen(false);
  if (host && control && injector_) co_await injector_->blockInput(false);
  if (files_) files_->dispose();

  stopTracks(cameraStream_);
  stopTracks(micStream_);
  cameraStream_.reset();
  micStream_.reset();
  cameraSender_.reset();
  micSender_.reset();
  bool mediaWasOn = cameraOn_ || micOn_;
  cameraOn_ = false;
  micOn_ = false;
  remoteCameraStream_.reset();
  if (cameraRenderer_) cameraRenderer_->setStream(nullptr);
  stopTracks(captureStream_);
  captureStream_.reset();
  for (const auto& stream : retiredCaptureStreams_) stopTracks(stream);
  retiredCaptureStreams_.clear();

  std::vector<std::shared_ptr<webrtc::DataChannel>> channels{controlChannel_, filesChannel_, statsChannel_};
  try {
    for (const auto& channel : channels) {
      if (channel) co_await channel->close();
    }
  } catch (const std::exception&) {
    // The first channel that cannot close leaves the others to the peer
    // connection's own close.
  }
  controlSubscriptions_.clear();
  if (auto pc = pc_) {
    try {
      co_await pc->close();
    } catch (const std::exception&) {
    }
  }
  pcSubscriptions_.clear();
  pc_.reset();
  if (cipher_) cipher_->dispose();
  cipher_.reset();
  controlWatchTimer_.cancel();
  if (mediaWasOn) notify();
}

}  // namespace vx
