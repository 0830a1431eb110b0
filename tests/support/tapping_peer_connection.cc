// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tapping_peer_connection.h"

#include <utility>

namespace vx::test {

// Puts a tap around every data channel, whether the inner connection announces it or
// createDataChannel() makes it, and files it by label for the test to look up. Both paths go
// through tap() before the channel is handed out, so the engine and the test share the same tapped
// object.
TappingPeerConnection::TappingPeerConnection(std::shared_ptr<webrtc::PeerConnection> inner) : inner_(std::move(inner)) {
  // A member subscription: it ends with this object.
  announcedRelay_ = inner_->dataChannels().listen(
      [this](const std::shared_ptr<webrtc::DataChannel>& channel) { announced_.emit(tap(channel)); });
}

TappingPeerConnection::~TappingPeerConnection() = default;

Task<std::shared_ptr<webrtc::DataChannel>> TappingPeerConnection::createDataChannel(const std::string& label,
                                                                                    bool ordered) {
  std::string name = label;  // the caller's reference may not outlive the suspension
  std::shared_ptr<webrtc::DataChannel> channel = co_await inner_->createDataChannel(name, ordered);
  co_return tap(std::move(channel));
}

std::shared_ptr<TappedDataChannel> TappingPeerConnection::tap(std::shared_ptr<webrtc::DataChannel> channel) {
  auto tapped = std::make_shared<TappedDataChannel>(std::move(channel));
  // A later channel with the same label replaces the earlier one here; the earlier tap then lives
  // only as long as others hold it.
  channels_[tapped->label()] = tapped;
  return tapped;
}

std::shared_ptr<TappedDataChannel> TappingPeerConnection::channel(const std::string& label) const {
  auto it = channels_.find(label);
  return it == channels_.end() ? nullptr : it->second;
}

}  // namespace vx::test
