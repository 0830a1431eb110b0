// SPDX-License-Identifier: GPL-3.0-or-later
// WsLink: what the main thread may ask of one WebSocket that lives on a
// network thread: queue a text frame, start a close handshake. Both calls are
// safe from any thread; they post the work to the socket's own executor.
#pragma once

#include <string>

namespace vx::server {

class WsLink {
 public:
  virtual ~WsLink() = default;
  virtual void sendText(std::string text) = 0;
  virtual void close(int code, std::string reason) = 0;
};

}  // namespace vx::server
