// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's media operations: the host's capture side and the client's
// camera and microphone are the HostMedia and ClientMedia parts; recording
// is refused on this platform.
#include "app/services/session/session_engine.h"

namespace vx {

Task<void> SessionEngine::switchScreen(std::int64_t index) { return hostMedia_->switchScreen(index); }

Task<void> SessionEngine::applyQuality(QualityMode mode) { return hostMedia_->applyQuality(mode); }

Task<std::optional<std::string>> SessionEngine::toggleCamera() { return clientMedia_->toggle(true); }

Task<std::optional<std::string>> SessionEngine::toggleMicrophone() { return clientMedia_->toggle(false); }

Task<std::optional<std::string>> SessionEngine::toggleRecording(std::string path) {
  (void)path;
  if (!hasRight(SessionRight::record)) co_return std::string("not_allowed");
  if (!clientMedia_->remoteVideoShown()) co_return std::string("no_video");
  co_return std::string("unsupported_platform");
}

}  // namespace vx
