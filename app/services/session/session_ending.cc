// SPDX-License-Identifier: GPL-3.0-or-later
// Ending, failing and the clean-up, in the order the session's resources
// depend on each other: timers, the injector's held input, signaling, the
// file service, local media, the channels, the peer connection, the key.
#include "app/services/session/control/session_control.h"
#include "app/services/session/session_engine.h"
#include "base/errors.h"
#include "base/log.h"

namespace vx {

Task<void> SessionEngine::end(std::string reason, bool notifyRemote) {
  auto self = shared_from_this();
  // A second end while the first still sends its goodbyes does nothing.
  if (isFinal(state_.phase) || ending_) co_return;
  ending_ = true;
  state_.reason = reason;
  state_.endedAt = DateTime::now();
  if (notifyRemote) {
    co_await control_->sendEnd(reason);
    if (state_.remotePeer) signaling_->send(ByeMessage{state_.requestId, state_.remotePeer->vxId, reason});
  }
  setPhase(SessionPhase::ended);
  co_await cleanup();
}

void SessionEngine::signalingFailed(const std::string& code) {
  state_.errorCode = code;
  fail(code);
}

void SessionEngine::peerLeft(const std::string& reason) {
  state_.reason = reason;
  spawn(end(reason, false), "vexel: " + roleName() + ": end failed: ");
}

void SessionEngine::fail(const std::string& reason) {
  if (isFinal(state_.phase)) return;
  if (!state_.errorCode) state_.errorCode = reason;
  state_.reason = reason;
  state_.endedAt = DateTime::now();
  setPhase(SessionPhase::failed);
  spawn(cleanup(), "vexel: " + roleName() + ": clean-up failed: ");
}

Task<void> SessionEngine::cleanup() {
  auto self = shared_from_this();
  if (cleanedUp_) co_return;
  cleanedUp_ = true;
  bool host = state_.role == SessionRole::host;
  bool control = hasRight(SessionRight::control);

  statsFeed_->stop();
  cursorFeed_->stop();
  if (host && control && injector_) co_await injector_->releaseAll();
  clipboardSync_->stop();
  reconnectTimer_.cancel();
  peerLink_->close();
  co_await recording_->stop();
  if (host && control_->privacyOn() && injector_) co_await injector_->setPrivacyScreen(false);
  if (host && control && injector_) co_await injector_->blockInput(false);
  if (files_) files_->dispose();

  bool mediaWasOn = clientMedia_->release();
  hostMedia_->release();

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
  statsSubscription_ = {};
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
