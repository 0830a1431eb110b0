// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's media operations: the host's capture side, the client's
// camera and microphone and the client's recording are the HostMedia,
// ClientMedia and SessionRecording parts.
#include "app/services/session/session_engine.h"
#include "base/task.h"

namespace vx {

Task<void> SessionEngine::switchScreen(std::int64_t index) { return hostMedia_->switchScreen(index); }

Task<void> SessionEngine::applyQuality(QualityMode mode) { return hostMedia_->applyQuality(mode); }

void SessionEngine::requestKeyFrame() {
  if (auto pc = peerConnection())
    for (const auto& sender : pc->senders()) sender->requestKeyFrame();
}

void SessionEngine::linkReported(const LinkEstimator::Feedback& feedback) {
  if (disposed_ || state_.role != SessionRole::host) return;
  spawn(hostMedia_->adaptToLink(feedback), "link adaptation failed: ");
}

Task<std::optional<std::string>> SessionEngine::toggleCamera() { return clientMedia_->toggle(true); }

Task<std::optional<std::string>> SessionEngine::toggleMicrophone() { return clientMedia_->toggle(false); }

Task<std::optional<std::string>> SessionEngine::toggleRecording(std::string path) {
  auto self = shared_from_this();
  if (!hasRight(SessionRight::record)) co_return std::string("not_allowed");
  if (!clientMedia_->remoteVideoShown()) co_return std::string("no_video");
  co_return co_await recording_->toggle(clientMedia_->remoteStream(), std::move(path));
}

}  // namespace vx
