// SPDX-License-Identifier: GPL-3.0-or-later
// BeastTransport: the server's network core on Boost.Beast over Boost.Asio
// (epoll). Sockets, HTTP parsing, WebSocket framing and TLS run on network
// threads of their own (one by default), so that an idle connection costs
// nothing but a registration in epoll; the services stay on the main loop
// and see a WebSocket as a BeastPeer and a request as an HttpRequest.
// Events cross to the main loop in batches (MainInbox); frames and answers
// go back by posting to each socket's strand. Main thread only.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/lifetime.h"
#include "server/http_router.h"
#include "server/net/net_shared.h"
#include "server/server_config.h"
#include "server/server_transport.h"
#include "server/signaling_hub.h"

namespace vx::server {

class Listener;

class BeastTransport : public ServerTransport {
 public:
  // Throws std::runtime_error for a certificate or key that cannot be loaded.
  BeastTransport(const ServerConfig& config, SignalingHub& hub, HttpRouter& router);
  ~BeastTransport() override;

  void start() override;
  void stop() override;
  int port() const override { return port_; }
  std::size_t openSockets() const override { return shared_->liveSockets; }

 private:
  void acceptWebSocket(std::shared_ptr<BeastPeer> peer);
  void serveHttp(HttpRequest request, std::function<void(HttpResponse)> answer);

  const ServerConfig& config_;
  SignalingHub& hub_;
  HttpRouter& router_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::optional<boost::asio::ssl::context> tls_;
  std::shared_ptr<NetShared> shared_;
  std::shared_ptr<Listener> listener_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  bool stopped_ = false;
  Lifetime lifetime_;
};

}  // namespace vx::server
