// SPDX-License-Identifier: GPL-3.0-or-later
// SoupTransport: the earlier network core on libsoup 3, on the GLib main
// loop: one socket source per connection, which the loop prepares and checks
// on every wake-up. Built only with VX_SERVER_SOUP_CORE, so that the load
// benchmark can measure it beside the Beast core in the same run; the
// server itself uses BeastTransport. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <memory>

#include "base/gobject_ptr.h"
#include "base/lifetime.h"
#include "server/http_router.h"
#include "server/server_config.h"
#include "server/server_transport.h"
#include "server/signaling_hub.h"

namespace vx::server {

class SoupTransport : public ServerTransport {
 public:
  // Throws std::runtime_error (unreadable certificate).
  SoupTransport(const ServerConfig& config, SignalingHub& hub, HttpRouter& router);
  ~SoupTransport() override;

  void start() override;
  void stop() override;
  int port() const override { return port_; }
  std::size_t openSockets() const override { return *liveSockets_; }

 private:
  static void onWebSocket(SoupServer* server, SoupServerMessage* msg, const char* path, SoupWebsocketConnection* conn,
                          gpointer data);
  static void onHttp(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data);
  void acceptWebSocket(SoupServerMessage* msg, SoupWebsocketConnection* conn);
  void serveHttp(SoupServerMessage* msg, const char* path, GHashTable* query);

  const ServerConfig& config_;
  SignalingHub& hub_;
  HttpRouter& router_;
  GObjectPtr<SoupServer> soup_;
  std::shared_ptr<std::size_t> liveSockets_ = std::make_shared<std::size_t>(0);
  int port_ = 0;
  bool stopped_ = false;
  Lifetime lifetime_;
};

}  // namespace vx::server
