// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_webrtc_stack.h"

namespace vx::test {

Task<std::shared_ptr<webrtc::PeerConnection>> RecordingWebRtcStack::createPeerConnection(
    const webrtc::PeerConnectionConfig& config) {
  webrtc::PeerConnectionConfig copy = config;  // the caller's reference may not outlive the suspension
  std::shared_ptr<webrtc::PeerConnection> inner = co_await real_.createPeerConnection(copy);
  auto pc = std::make_shared<TappingPeerConnection>(std::move(inner));
  made.push_back(pc);
  co_return pc;
}

}  // namespace vx::test
