// SPDX-License-Identifier: GPL-3.0-or-later
// NetShared: what the network threads of the Beast core share with each
// other and with the main loop: the limits they enforce before the services
// see anything, the way events reach the main loop, and the HTTP sessions to
// end when the server stops. Members are set before the threads start and
// then only read, except the counters and the session registry (locked).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/http_router.h"
#include "server/net/admission.h"
#include "server/net/main_inbox.h"

namespace vx::server {

class BeastPeer;

struct NetSettings {
  std::size_t maxHeaderBytes = 16 * 1024;     // request line and headers
  std::size_t maxBodyBytes = 64 * 1024;       // larger bodies: 413 before or while reading
  std::uint64_t maxFrameBytes = 64 * 1024;    // larger WebSocket messages: closed with 1009
  std::size_t maxQueuedBytes = 1024 * 1024;   // unread outgoing frames: over it the socket is cut
  std::chrono::seconds requestTimeout{30};    // to read one request (headers and body)
  std::chrono::seconds keepAliveTimeout{60};  // an idle keep-alive connection is closed
  std::chrono::seconds handshakeTimeout{10};  // TLS, WebSocket opening and closing handshakes
  // A WebSocket the server closes is cut (shutdown and close) after this,
  // whether or not the device reads its queue and the close frame.
  std::chrono::milliseconds closeGrace{2000};
};

// An HTTP connection the core can end at shutdown.
class NetSessionHandle {
 public:
  virtual ~NetSessionHandle() = default;
  // Any thread: closes the socket on its own executor.
  virtual void shutdownNow() = 0;
};

struct NetShared {
  NetSettings settings;
  std::shared_ptr<MainInbox> inbox;
  std::shared_ptr<Admission> admission;  // which accepted connections are kept
  // Run on the main loop (posted through inbox).
  std::function<void(std::shared_ptr<BeastPeer>)> webSocketOpened;
  std::function<void(HttpRequest, std::function<void(HttpResponse)> answer)> httpRequest;

  std::atomic<std::size_t> liveSockets{0};  // WebSockets not yet destroyed
  std::atomic<bool> stopping{false};

  void track(void* key, std::weak_ptr<NetSessionHandle> session);
  void untrack(void* key);
  // Ends every tracked HTTP session.
  void shutdownSessions();

 private:
  std::mutex mutex_;
  std::unordered_map<void*, std::weak_ptr<NetSessionHandle>> sessions_;
};

}  // namespace vx::server
