// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/vexel_server.h"

#include <stdexcept>

#include "base/log.h"
#include "server/accounts/sqlite_account_store.h"
#include "server/net/beast_transport.h"
#include "server/pg/pg_account_store.h"
#include "server/pg/pg_device_store.h"
#include "server/redis/redis_signaling_state.h"
#include "server/sqlite_device_store.h"
#ifdef VX_SERVER_SOUP_CORE
#include "server/soup/soup_transport.h"
#endif

namespace vx::server {

namespace {

std::unique_ptr<ServerTransport> makeTransport(const ServerConfig& config, SignalingHub& hub, HttpRouter& router) {
  // Selecting a core that was not compiled in fails at construction instead of falling back to the
  // other one.
  if (config.core == "soup") {
#ifdef VX_SERVER_SOUP_CORE
    return std::make_unique<SoupTransport>(config, hub, router);
#else
    throw std::runtime_error("this build has no libsoup core (configure with -DVX_SERVER_SOUP_CORE=ON)");
#endif
  }
  if (config.core != "beast") throw std::runtime_error("unknown network core: " + config.core);
  return std::make_unique<BeastTransport>(config, hub, router);
}

}  // namespace

VexelServer::VexelServer(ServerConfig config) : config_(std::move(config)) {
  // An empty postgresUrl selects SQLite. Either way the code below sees only the store interfaces.
  if (config_.postgresUrl.empty()) {
    sqlite_ = std::make_unique<SqliteDb>(config_.dbPath);
    devices_ = std::make_unique<SqliteDeviceStore>(*sqlite_);
    accounts_ = std::make_unique<SqliteAccountStore>(*sqlite_);
  } else {
    postgres_ = std::make_unique<PgDb>(config_.postgresUrl);
    devices_ = std::make_unique<PgDeviceStore>(*postgres_);
    accounts_ = std::make_unique<PgAccountStore>(*postgres_);
  }
  trust_ = std::make_unique<AccountDeviceTrust>(*accounts_);
  IceServers ice = config_.turnSecret.empty()
                       ? IceServers(config_.iceJson())
                       : IceServers(config_.iceServers, config_.turnSecret, config_.turnCredentialTtl);
  // Without a Redis URL shared_ stays null, and the hub is given a null pointer.
  if (!config_.redisUrl.empty()) shared_ = std::make_unique<RedisSignalingState>(config_.redisUrl, config_.limits);
  hub_ = std::make_unique<SignalingHub>(*devices_, config_.limits, std::move(ice), shared_.get());
  hub_->setTrustSource(trust_.get());
  // The hooks capture the raw pointer. This holds because hub_ is declared before accountService_
  // and is therefore destroyed after it.
  SignalingHub* hub = hub_.get();
  AccountService::Hooks hooks;
  hooks.devicesChanged = [hub](const std::vector<std::string>& vxIds) {
    for (const auto& id : vxIds) hub->refreshTrust(id);
  };
  hooks.isOnline = [hub](const std::string& vxId) { return hub->isOnline(vxId); };
  hooks.redeemLinkCode = [hub](const std::string& code) { return hub->redeemLinkCode(code); };
  // A device removed for being away too long leaves its account as well.
  AccountStore* accounts = accounts_.get();
  hub_->setDevicesRemovedHandler([accounts](const std::vector<std::string>& vxIds) {
    for (const auto& id : vxIds) accounts->unlinkDevice(id);
  });
  accountService_ = std::make_unique<AccountService>(*accounts_, *devices_, config_.accounts, std::move(hooks));
  accountService_->addRoutes(router_);
  // The lambda captures nothing, which matters for a coroutine: captures live in the closure
  // object, not in the coroutine frame.
  router_.add("GET", "/v1/health", [](HttpRequest) -> Task<HttpResponse> {
    Json body = Json::object();
    body["status"] = "ok";
    co_return HttpResponse::json(200, body);
  });
  transport_ = makeTransport(config_, *hub_, router_);
}

VexelServer::~VexelServer() {
  stop();
  // The transport holds references to the hub and router, so it goes before any other member.
  transport_.reset();
}

void VexelServer::start() {
  transport_->start();
  // Read after the start, so that the logged URL carries the transport's actual port. Until then
  // port_ is 0.
  port_ = transport_->port();
  log("listening on " + baseUrl());
}

void VexelServer::stop() {
  if (stopped_) return;
  // Set first, so a nested call returns at once. It is never cleared, so a stopped server is not
  // meant to be started again.
  stopped_ = true;
  hub_->dispose();
  transport_->stop();
}

std::string VexelServer::hostForUrl() const {
  const std::string& h = config_.listenHost;
  return h.find(':') != std::string::npos ? "[" + h + "]" : h;
}

std::string VexelServer::baseUrl() const {
  return std::string(config_.tlsEnabled() ? "https://" : "http://") + hostForUrl() + ":" + std::to_string(port_);
}

std::string VexelServer::signalingUrl() const {
  return std::string(config_.tlsEnabled() ? "wss://" : "ws://") + hostForUrl() + ":" + std::to_string(port_) + "/v1/ws";
}

}  // namespace vx::server
