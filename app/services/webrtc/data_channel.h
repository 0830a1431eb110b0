// SPDX-License-Identifier: GPL-3.0-or-later
// One WebRTC data channel as the session sees it: binary messages in and
// out, its state, and the amount of data queued for sending (for
// back-pressure). Implemented on webrtcbin by the WebRTC stack and by fakes
// in tests. Main thread only: implementations deliver every callback on the
// main loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/task.h"

namespace vx::webrtc {

enum class DataChannelState { connecting, open, closing, closed };

const char* dataChannelStateName(DataChannelState s);

// The largest message a channel carries (the SCTP transport's limit).
inline constexpr std::size_t kMaxDataChannelMessage = 65536;

class DataChannel {
 public:
  virtual ~DataChannel() = default;

  virtual std::string label() const = 0;
  virtual bool ordered() const = 0;
  virtual DataChannelState state() const = 0;
  // Bytes queued by send() and not yet handed to the network.
  virtual std::uint64_t bufferedAmount() const = 0;
  // bufferedAmountLow() emits when the buffered amount falls to this many
  // bytes or fewer (0 until set).
  virtual void setBufferedAmountLowThreshold(std::uint64_t bytes) = 0;
  virtual Stream<Unit>& bufferedAmountLow() = 0;

  // Queues one binary message. Completes once the message is queued; raises
  // when the channel is not open or the message exceeds the channel's limit.
  virtual Task<void> send(std::vector<std::uint8_t> bytes) = 0;
  virtual Task<void> close() = 0;

  // Binary messages from the peer, in order.
  virtual Stream<std::vector<std::uint8_t>>& messages() = 0;
  // Every state change, including the move to open.
  virtual Stream<DataChannelState>& stateChanges() = 0;
};

}  // namespace vx::webrtc
