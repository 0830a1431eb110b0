// SPDX-License-Identifier: GPL-3.0-or-later
// Listener: accepts TCP connections on a network thread of the Beast core and
// starts an HttpSession for each (behind TLS when a context is given), every
// socket on its own strand. Failing accepts (descriptor limit reached) are
// retried after a short pause instead of spinning. Network thread only,
// apart from construction (which binds, so errors reach the caller) and
// close().
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <memory>

#include "server/net/net_shared.h"

namespace vx::server {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens; throws boost::system::system_error.
  Listener(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, boost::asio::ssl::context* tls,
           std::shared_ptr<NetShared> shared);

  void run();
  // Any thread: stops accepting.
  void close();
  int port() const { return port_; }

 private:
  void accept();
  void onAccept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  boost::asio::ssl::context* tls_;
  std::shared_ptr<NetShared> shared_;
  int port_ = 0;
};

}  // namespace vx::server
