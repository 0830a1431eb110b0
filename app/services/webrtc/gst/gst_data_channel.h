// A data channel on webrtcbin (GstWebRTCDataChannel). Signals from the
// channel (open, close, messages, buffered-amount-low) arrive on webrtcbin's
// threads; each copies its data and hops to the main loop, where the state
// is updated and the streams emit. send() refuses messages above the SCTP
// transport's 65,536-byte limit before they reach webrtcbin. Main thread.
#pragma once

#include <gst/webrtc/webrtc.h>

#include <memory>
#include <string>

#include "app/core/gobject_ptr.h"
#include "app/services/webrtc/data_channel.h"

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

  // Stream of buffered-amount-low events (threshold set below).
  Stream<Unit>& bufferedAmountLow() { return bufferedLow_; }
  void setBufferedAmountLowThreshold(std::uint64_t bytes);

  // The peer connection is gone: the channel is closed without a signal.
  void markClosed();

 private:
  explicit GstDataChannel(GstWebRTCDataChannel* channel);
  void connectSignals();
  void disconnectSignals();
  void updateState(DataChannelState s);
  static DataChannelState fromReadyState(GstWebRTCDataChannelState s);

  GObjectPtr<GstWebRTCDataChannel> channel_;
  std::string label_;
  bool ordered_ = true;
  DataChannelState state_ = DataChannelState::connecting;
  std::vector<gulong> handlers_;
  Stream<std::vector<std::uint8_t>> messages_;
  Stream<DataChannelState> stateChanges_;
  Stream<Unit> bufferedLow_;
};

}  // namespace vx::webrtc::gst
