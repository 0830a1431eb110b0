// SPDX-License-Identifier: GPL-3.0-or-later
// VexelServer: the vexel-server process in one object. It opens the
// database, builds the stores and the signaling hub, and serves both the
// signaling WebSocket "/v1/ws" and the REST routes under "/v1" (the account
// service and "/v1/health") through its network core (ServerTransport;
// HTTPS/WSS when a certificate is configured). The services run on the GLib
// main loop. Further services add their tables through database() and their
// routes through router(). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "server/accounts/account_device_trust.h"
#include "server/accounts/account_service.h"
#include "server/device_store.h"
#include "server/http_router.h"
#include "server/pg/pg_db.h"
#include "server/server_config.h"
#include "server/server_transport.h"
#include "server/signaling_hub.h"
#include "server/signaling_state.h"
#include "server/sqlite_db.h"

namespace vx::server {

class VexelServer {
 public:
  // Opens the database and builds the services; throws StoreError or
  // std::runtime_error (unreadable certificate).
  explicit VexelServer(ServerConfig config);
  VexelServer(const VexelServer&) = delete;
  VexelServer& operator=(const VexelServer&) = delete;
  ~VexelServer();

  // Starts listening; throws std::runtime_error when the address cannot be
  // bound. Logs "listening on " + the base URL.
  void start();
  // Closes every WebSocket (going away) and stops listening. Idempotent.
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:7700" or "https://..." for the bound address.
  std::string baseUrl() const;
  // "ws://.../v1/ws" or "wss://.../v1/ws".
  std::string signalingUrl() const;

  HttpRouter& router() { return router_; }
  SignalingHub& hub() { return *hub_; }
  AccountStore& accounts() { return *accounts_; }
  DeviceStore& devices() { return *devices_; }
  // WebSocket connections not yet fully closed.
  std::size_t openSockets() const { return transport_->openSockets(); }

 private:
  std::string hostForUrl() const;

  ServerConfig config_;
  // One of the two databases, and the stores on it.
  std::unique_ptr<SqliteDb> sqlite_;
  std::unique_ptr<PgDb> postgres_;
  std::unique_ptr<DeviceStore> devices_;
  std::unique_ptr<AccountStore> accounts_;
  std::unique_ptr<AccountDeviceTrust> trust_;
  std::unique_ptr<SignalingState> shared_;  // with --redis: the state the nodes share
  std::unique_ptr<SignalingHub> hub_;
  HttpRouter router_;
  std::unique_ptr<AccountService> accountService_;
  // Last: it delivers into everything above, so it goes first.
  std::unique_ptr<ServerTransport> transport_;
  int port_ = 0;
  bool stopped_ = false;
};

}  // namespace vx::server
