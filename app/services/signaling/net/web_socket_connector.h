// SPDX-License-Identifier: GPL-3.0-or-later
// Opens client WebSockets. The seam between the signaling client and the
// network: the real implementation runs on libsoup, tests use a fake that
// records what was sent. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/services/signaling/net/web_socket_channel.h"

namespace vx {

class WebSocketConnector {
 public:
  virtual ~WebSocketConnector() = default;

  // Starts opening a WebSocket to `url` (no sub-protocols, no extra headers)
  // and returns the channel at once; a failed handshake is reported later on
  // the channel's `errors`. Throws WebSocketError for a URL it will not open.
  virtual std::shared_ptr<WebSocketChannel> connect(const std::string& url) = 0;
};

}  // namespace vx
