// SPDX-License-Identifier: GPL-3.0-or-later
// The real WebSocketConnector, on one libsoup 3 session. It refuses plain
// ws:// to anything but a loopback host, so signaling traffic only ever
// leaves the machine over TLS; wss:// uses the session's default TLS
// database, which verifies the server certificate. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "app/services/signaling/net/web_socket_connector.h"
#include "base/certificate_pin.h"
#include "base/gobject_ptr.h"

namespace vx {

class SoupWebSocketConnector : public WebSocketConnector {
 public:
  // `pin`, when given, is the certificate pin of the device's server.
  explicit SoupWebSocketConnector(std::shared_ptr<CertificatePin> pin = {});

  std::shared_ptr<WebSocketChannel> connect(const std::string& url) override;

  // Throws WebSocketError unless `url` is wss://host..., or ws:// to
  // localhost or a loopback address.
  static void checkUrl(const std::string& url);

 private:
  GObjectPtr<SoupSession> session_;
  std::shared_ptr<CertificatePin> pin_;
};

}  // namespace vx
