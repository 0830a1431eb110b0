// SPDX-License-Identifier: GPL-3.0-or-later
// TappedDataChannel: a real data channel seen through a tap, for tests over
// the real WebRTC stack. Everything is passed through; in addition the test
// can rewrite or drop outgoing messages (to put a damaged frame on the wire)
// and reads what the sender saw of the channel's send buffer: the largest
// amount buffered when a message was queued, and how often a caller asked
// for the buffered amount while it stood above a threshold (a sender
// waiting for the buffer to drain). Main thread only, like the channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/webrtc/data_channel.h"

namespace vx::test {

class TappedDataChannel : public webrtc::DataChannel {
 public:
  explicit TappedDataChannel(std::shared_ptr<webrtc::DataChannel> inner);
  ~TappedDataChannel() override;

  std::string label() const override { return inner_->label(); }
  bool ordered() const override { return inner_->ordered(); }
  webrtc::DataChannelState state() const override { return inner_->state(); }
  std::uint64_t bufferedAmount() const override;
  Task<void> send(std::vector<std::uint8_t> bytes) override;
  Task<void> close() override { return inner_->close(); }
  Stream<std::vector<std::uint8_t>>& messages() override { return messages_; }
  Stream<webrtc::DataChannelState>& stateChanges() override { return states_; }
  void setBufferedAmountLowThreshold(std::uint64_t bytes) override { inner_->setBufferedAmountLowThreshold(bytes); }
  Stream<Unit>& bufferedAmountLow() override { return inner_->bufferedAmountLow(); }

  // Sees every outgoing message before it is queued; may change it. Return
  // false to drop it.
  std::function<bool(std::vector<std::uint8_t>&)> onSend;

  // Counted from now on: bufferedAmount() answers above threshold bytes,
  // and the most buffered when a frame of at least minFrame bytes was sent
  // (file chunks, not the small control frames that go out beside them).
  void watchBufferedAbove(std::uint64_t threshold, std::size_t minFrame = 0);
  std::uint64_t readsAboveThreshold() const { return readsAbove_; }
  // The largest buffered amount at the moment a message was queued.
  std::uint64_t maxBufferedAtSend() const { return maxBufferedAtSend_; }
  std::uint64_t maxBufferedSeen() const { return maxBufferedSeen_; }
  std::uint64_t sends() const { return sends_; }
  const std::shared_ptr<webrtc::DataChannel>& inner() const { return inner_; }

 private:
  std::shared_ptr<webrtc::DataChannel> inner_;
  Stream<std::vector<std::uint8_t>> messages_;
  Stream<webrtc::DataChannelState> states_;
  Subscription messageRelay_;
  Subscription stateRelay_;
  std::uint64_t threshold_ = UINT64_MAX;
  mutable std::uint64_t readsAbove_ = 0;
  mutable std::uint64_t maxBufferedSeen_ = 0;
  std::uint64_t maxBufferedAtSend_ = 0;
  std::size_t minFrame_ = 0;
  std::uint64_t sends_ = 0;
};

}  // namespace vx::test
