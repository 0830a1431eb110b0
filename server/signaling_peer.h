// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingPeer: one device's connection as the signaling hub sees it: a way
// to send a text frame and to close. The WebSocket implementation is
// BeastPeer (the network core); tests use a recording fake. Main thread only.
#pragma once

#include <string>

namespace vx::server {

class SignalingPeer {
 public:
  virtual ~SignalingPeer() = default;
  // Queues one text frame. Does nothing once the peer is closing.
  virtual void send(const std::string& text) = 0;
  // Starts a close handshake with a WebSocket close code. The hub has already
  // forgotten the connection when it calls this; no events follow.
  virtual void close(int code, const std::string& reason) = 0;
  // Remote address for log lines ("127.0.0.1:43512").
  virtual std::string remoteAddress() const = 0;
};

// Close codes the hub uses (RFC 6455 and the private 4000 range).
namespace close_code {
constexpr int kNormal = 1000;
constexpr int kGoingAway = 1001;      // server shutting down
constexpr int kPolicy = 1008;         // message rate exceeded
constexpr int kTooBig = 1009;         // frame larger than allowed
constexpr int kTryAgainLater = 1013;  // the node lost the state it shares with the others
constexpr int kIdle = 4000;           // nothing received within the idle time-out
constexpr int kReplaced = 4001;       // the same device registered on another connection
}  // namespace close_code

}  // namespace vx::server
