// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_data_channel.h"

#include <stdexcept>

#include "base/scheduler.h"

namespace vx::test {

// Joins two ends and carries frames between them as posted tasks. A frame passes through send(),
// the tap and then either the held list or deliver(), whose task makes the peer emit it. The ends
// refer to each other weakly, so the caller must keep both alive for frames to arrive.
std::pair<std::shared_ptr<FakeDataChannel>, std::shared_ptr<FakeDataChannel>> FakeDataChannel::pair(std::string label) {
  auto a = std::make_shared<FakeDataChannel>(label);
  auto b = std::make_shared<FakeDataChannel>(label);
  a->peer_ = b;
  b->peer_ = a;
  return {a, b};
}

Task<void> FakeDataChannel::send(Bytes bytes) {
  if (state_ != webrtc::DataChannelState::open) throw std::runtime_error("data channel is not open");
  if (bytes.size() > webrtc::kMaxDataChannelMessage)
    throw std::runtime_error("Requested to send data that is too large");
  // Recorded before the tap, so sent() shows the original frame even when the tap changes or drops
  // it.
  sent_.push_back(bytes);
  if (tap_) {
    auto changed = tap_(bytes);
    if (!changed) co_return;
    bytes = std::move(*changed);
  }
  if (holding_) {
    held_.push_back(std::move(bytes));
  } else {
    deliver(std::move(bytes));
  }
  co_return;
}

void FakeDataChannel::deliver(Bytes frame) {
  currentScheduler()->post([peer = peer_, frame = std::move(frame)] {
    // The peer's state is checked on arrival, not at sending: a frame under way is lost if the
    // peer closes or is destroyed first.
    if (auto p = peer.lock(); p && p->state_ == webrtc::DataChannelState::open) p->messages_.emit(frame);
  });
}

void FakeDataChannel::releaseDeliveries() {
  holding_ = false;
  auto frames = std::move(held_);
  held_.clear();
  for (auto& f : frames) deliver(std::move(f));
}

// Unlike deliver(), this emits whatever the state is, even closed.
void FakeDataChannel::inject(Bytes frame) {
  currentScheduler()->post([self = weak_from_this(), frame = std::move(frame)] {
    if (auto s = self.lock()) s->messages_.emit(frame);
  });
}

void FakeDataChannel::setState(webrtc::DataChannelState s) {
  // Setting the same state again emits nothing, so closing both ends in turn notifies once per
  // end.
  if (state_ == s) return;
  state_ = s;
  stateChanges_.emit(s);
}

Task<void> FakeDataChannel::close() {
  setState(webrtc::DataChannelState::closed);
  if (auto p = peer_.lock()) p->setState(webrtc::DataChannelState::closed);
  co_return;
}

}  // namespace vx::test
