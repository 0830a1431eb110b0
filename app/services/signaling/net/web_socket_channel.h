// SPDX-License-Identifier: GPL-3.0-or-later
// One client WebSocket as its users see it: text frames out, frames in, and
// the end of the connection. A channel is returned by a WebSocketConnector
// while it is still opening; frames sent before it is open are queued and go
// out, in order, once the handshake completes.
//
// Event contract: `frames` carries every received frame; `errors` reports a
// failure (the handshake failed, or the connection broke); `closed` is always
// the last event of a channel and fires exactly once, after an error too, and
// also when close() ends the channel locally. Nothing is emitted after
// `closed`. Main thread only: implementations deliver every event on the main
// loop.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "base/stream.h"
#include "base/task.h"

namespace vx {

// Normal closure, the code close() sends unless told otherwise.
inline constexpr int kWebSocketCloseNormal = 1000;

struct WebSocketFrame {
  bool binary = false;
  std::string data;  // UTF-8 text for text frames, raw bytes for binary ones
};

// A WebSocket could not be opened or broke. Also raised by connectors for a
// URL they refuse to open.
class WebSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebSocketChannel {
 public:
  virtual ~WebSocketChannel() = default;

  // Sends one text frame; queued while opening, dropped once closing.
  virtual void send(const std::string& text) = 0;
  // Closes the connection and completes once it is closed (`closed` has
  // fired). Closing a channel that is still opening abandons the handshake.
  virtual Task<void> close(int code = kWebSocketCloseNormal, std::string reason = {}) = 0;

  // The close code and reason of a closed connection; none while open, when
  // the connection never opened, or when the peer gave no code.
  virtual std::optional<int> closeCode() const = 0;
  virtual std::optional<std::string> closeReason() const = 0;

  virtual Stream<WebSocketFrame>& frames() = 0;
  virtual Stream<WebSocketError>& errors() = 0;
  virtual Stream<Unit>& closed() = 0;
};

}  // namespace vx
