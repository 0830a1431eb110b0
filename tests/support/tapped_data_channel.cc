// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tapped_data_channel.h"

#include <algorithm>
#include <utility>

namespace vx::test {

// Forwards a data channel while re-emitting its messages and state changes on streams of its own.
// A send passes through the test's hook, then the counters, then the inner channel, so a message
// the hook drops is not counted.
TappedDataChannel::TappedDataChannel(std::shared_ptr<webrtc::DataChannel> inner) : inner_(std::move(inner)) {
  // The relays live no longer than this object (they are members).
  messageRelay_ = inner_->messages().listen([this](const std::vector<std::uint8_t>& m) { messages_.emit(m); });
  stateRelay_ = inner_->stateChanges().listen([this](const webrtc::DataChannelState& s) { states_.emit(s); });
}

TappedDataChannel::~TappedDataChannel() = default;

std::uint64_t TappedDataChannel::bufferedAmount() const {
  const std::uint64_t amount = inner_->bufferedAmount();
  maxBufferedSeen_ = std::max(maxBufferedSeen_, amount);
  // Strictly above: with a threshold of 1000, an answer of 1000 is not counted and 1001 is.
  if (amount > threshold_) ++readsAbove_;
  return amount;
}

void TappedDataChannel::watchBufferedAbove(std::uint64_t threshold, std::size_t minFrame) {
  threshold_ = threshold;
  minFrame_ = minFrame;
  readsAbove_ = 0;
  maxBufferedSeen_ = 0;
  maxBufferedAtSend_ = 0;
}

Task<void> TappedDataChannel::send(std::vector<std::uint8_t> bytes) {
  if (onSend && !onSend(bytes)) co_return;
  ++sends_;
  // Read before this message is queued, so its own bytes are not included.
  if (bytes.size() >= minFrame_) maxBufferedAtSend_ = std::max(maxBufferedAtSend_, inner_->bufferedAmount());
  co_await inner_->send(std::move(bytes));
}

}  // namespace vx::test
