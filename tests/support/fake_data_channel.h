// SPDX-License-Identifier: GPL-3.0-or-later
// FakeDataChannel: one end of an in-memory data channel. pair() joins two
// ends back to back: what one end sends reaches the other end's messages()
// on the next turn of the current scheduler (virtual or real loop), in
// order. The test sets the buffered amount, the state, can hold deliveries
// (to let messages cross), can tap or drop frames on the way and records
// every frame sent. Sends fail like the real channel's: when not open, or
// above the 65,536-byte message limit. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/webrtc/data_channel.h"

namespace vx::test {

class FakeDataChannel : public webrtc::DataChannel, public std::enable_shared_from_this<FakeDataChannel> {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Two open ends joined to each other.
  static std::pair<std::shared_ptr<FakeDataChannel>, std::shared_ptr<FakeDataChannel>> pair(
      std::string label = "files");

  explicit FakeDataChannel(std::string label) : label_(std::move(label)) {}

  std::string label() const override { return label_; }
  bool ordered() const override { return true; }
  webrtc::DataChannelState state() const override { return state_; }
  std::uint64_t bufferedAmount() const override { return buffered_; }
  Task<void> send(Bytes bytes) override;
  Task<void> close() override;
  Stream<Bytes>& messages() override { return messages_; }
  Stream<webrtc::DataChannelState>& stateChanges() override { return stateChanges_; }
  void setBufferedAmountLowThreshold(std::uint64_t bytes) override { lowThreshold_ = bytes; }
  Stream<Unit>& bufferedAmountLow() override { return bufferedLow_; }
  std::uint64_t bufferedAmountLowThreshold() const { return lowThreshold_; }

  // What the test controls. A fall from above the low threshold to it or
  // below emits bufferedAmountLow, as the real channel does.
  void setBufferedAmount(std::uint64_t n) {
    const bool fell = buffered_ > lowThreshold_ && n <= lowThreshold_;
    buffered_ = n;
    if (fell) bufferedLow_.emit(Unit{});
  }
  void setState(webrtc::DataChannelState s);
  // While held, frames sent here wait; release delivers them in order.
  void holdDeliveries() { holding_ = true; }
  void releaseDeliveries();
  // Sees every frame on its way to the peer; returns the frame to deliver
  // (possibly changed) or nothing to drop it.
  void setTap(std::function<std::optional<Bytes>(const Bytes&)> tap) { tap_ = std::move(tap); }
  // Delivers a frame to this end as if the peer had sent it.
  void inject(Bytes frame);

  // What the test sees.
  const std::vector<Bytes>& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }
  std::size_t listenerCount() const { return messages_.listenerCount(); }

 private:
  void deliver(Bytes frame);

  std::string label_;
  webrtc::DataChannelState state_ = webrtc::DataChannelState::open;
  std::uint64_t buffered_ = 0;
  std::uint64_t lowThreshold_ = 0;
  Stream<Unit> bufferedLow_;
  std::weak_ptr<FakeDataChannel> peer_;
  bool holding_ = false;
  std::vector<Bytes> held_;
  std::function<std::optional<Bytes>(const Bytes&)> tap_;
  std::vector<Bytes> sent_;
  Stream<Bytes> messages_;
  Stream<webrtc::DataChannelState> stateChanges_;
};

}  // namespace vx::test
