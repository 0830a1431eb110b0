// SPDX-License-Identifier: GPL-3.0-or-later
// ServerTransport: the network core under VexelServer. It listens, speaks
// HTTP, WebSocket and TLS, hands every WebSocket to the signaling hub as a
// SignalingPeer and every other request to the router, and writes their
// answers back. The services never see the network library. Main thread
// only (an implementation may run its sockets on threads of its own).
#pragma once

#include <cstddef>

namespace vx::server {

class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  // Starts listening; throws std::runtime_error when the address cannot be
  // bound. port() is known afterwards.
  virtual void start() = 0;
  // Stops accepting and ends the HTTP connections; the hub has closed the
  // WebSockets already. Idempotent.
  virtual void stop() = 0;
  virtual int port() const = 0;
  // WebSocket connections not yet fully closed (shutdown waits for them).
  virtual std::size_t openSockets() const = 0;
};

}  // namespace vx::server
