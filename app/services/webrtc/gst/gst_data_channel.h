// SPDX-License-Identifier: GPL-3.0-or-later
// A data channel on webrtcbin (GstWebRTCDataChannel). Signals from the
// channel (open, close, messages, buffered-amount-low) arrive on webrtcbin's
// threads; each copies its data and hops to the main loop, where the state
// is updated and the streams emit. The "control" channel's messages hop
// ahead of every other channel's (a higher main-loop priority): pointer and
// keyboard input must not wait behind file chunks that arrived first.
// send() hands the message's own buffer to webrtcbin (no copy) and refuses
// messages above the SCTP transport's 65,536-byte limit. Main thread.
#pragma once

#include <gst/webrtc/webrtc.h>

#include <memory>
#include <string>

#include "app/services/webrtc/data_channel.h"
#include "base/gobject_ptr.h"

namespace vx::webrtc::gst {

class GstDataChannel : public DataChannel, public std::enable_shared_from_this<GstDataChannel> {
 public:
  // Wraps channel (adds a reference) and connects to its signals.
  static std::shared_ptr<GstDataChannel> wrap(GstWebRTCDataChannel* channel);
  ~GstDataChannel() override;

  std::string label() const override { return label_; }
  bool ordered() const override { return ordered_; }
  DataChannelState state() const override { return state_; }
  std::uint64_t bufferedAmount() const override;
  Task<void> send(std::vector<std::uint8_t> bytes) override;
  Task<void> close() override;
  Stream<std::vector<std::uint8_t>>& messages() override { return messages_; }
  Stream<DataChannelState>& stateChanges() override { return stateChanges_; }
  Stream<Unit>& bufferedAmountLow() override { return bufferedLow_; }
  void setBufferedAmountLowThreshold(std::uint64_t bytes) override;

  // The peer connection is gone: the channel is closed without a signal.
  void markClosed();

 private:
  explicit GstDataChannel(GstWebRTCDataChannel* channel);
  void connectSignals();
  void disconnectSignals();
  void updateState(DataChannelState s);
  // Hops a received message to the main loop at this channel's priority.
  static void deliver(const std::weak_ptr<GstDataChannel>& weak, std::vector<std::uint8_t> message);
  static DataChannelState fromReadyState(GstWebRTCDataChannelState s);

  GObjectPtr<GstWebRTCDataChannel> channel_;
  std::string label_;
  bool ordered_ = true;
  int deliveryPriority_ = 0;  // GLib priority of the hop for received messages
  DataChannelState state_ = DataChannelState::connecting;
  std::vector<gulong> handlers_;
  Stream<std::vector<std::uint8_t>> messages_;
  Stream<DataChannelState> stateChanges_;
  Stream<Unit> bufferedLow_;
};

}  // namespace vx::webrtc::gst
