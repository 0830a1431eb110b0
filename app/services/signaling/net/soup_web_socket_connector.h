// The real WebSocketConnector, on one libsoup 3 session. It refuses plain
// ws:// to anything but a loopback host, so signaling traffic only ever
// leaves the machine over TLS; wss:// uses the session's default TLS
// database, which verifies the server certificate. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "app/services/signaling/net/web_socket_connector.h"
#include "base/gobject_ptr.h"

namespace vx {

class SoupWebSocketConnector : public WebSocketConnector {
 public:
  SoupWebSocketConnector();

  std::shared_ptr<WebSocketChannel> connect(const std::string& url) override;

  // Throws WebSocketError unless `url` is wss://host..., or ws:// to
  // localhost or a loopback address.
  static void checkUrl(const std::string& url);

 private:
  GObjectPtr<SoupSession> session_;
};

}  // namespace vx
