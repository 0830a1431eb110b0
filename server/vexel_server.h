// VexelServer: the vexel-server process in one object. It opens the
// database, builds the stores and the signaling hub, and serves both the
// signaling WebSocket "/v1/ws" and the REST routes under "/v1" (the account
// service and "/v1/health") from one
// libsoup server on the GLib main loop (HTTPS/WSS when a certificate is
// configured). Further services add their tables through database() and
// their routes through router(). Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "app/core/lifetime.h"
#include "app/core/gobject_ptr.h"
#include "server/accounts/account_device_trust.h"
#include "server/accounts/account_service.h"
#include "server/accounts/sqlite_account_store.h"
#include "server/http_router.h"
#include "server/server_config.h"
#include "server/signaling_hub.h"
#include "server/sqlite_db.h"
#include "server/sqlite_device_store.h"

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
  SqliteDb& database() { return db_; }
  SignalingHub& hub() { return *hub_; }
  AccountStore& accounts() { return accounts_; }
  // WebSocket connections not yet fully closed.
  std::size_t openSockets() const { return *liveSockets_; }

 private:
  static void onWebSocket(SoupServer* server, SoupServerMessage* msg, const char* path,
                          SoupWebsocketConnection* conn, gpointer data);
  static void onHttp(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query,
                     gpointer data);
  void acceptWebSocket(SoupServerMessage* msg, SoupWebsocketConnection* conn);
  void serveHttp(SoupServerMessage* msg, const char* path, GHashTable* query);
  std::string hostForUrl() const;

  ServerConfig config_;
  SqliteDb db_;
  SqliteDeviceStore devices_;
  SqliteAccountStore accounts_;
  AccountDeviceTrust trust_;
  std::unique_ptr<SignalingHub> hub_;
  HttpRouter router_;
  std::unique_ptr<AccountService> accountService_;
  GObjectPtr<SoupServer> soup_;
  std::shared_ptr<std::size_t> liveSockets_ = std::make_shared<std::size_t>(0);
  int port_ = 0;
  bool stopped_ = false;
  Lifetime lifetime_;
};

}  // namespace vx::server
