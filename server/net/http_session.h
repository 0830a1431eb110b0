// SPDX-License-Identifier: GPL-3.0-or-later
// HttpSession: one HTTP connection on a network thread of the Beast core,
// plain or TLS. It reads a request's headers first, so that limits apply
// before any body is read: a declared body over the limit is answered 413 at
// once, a body that grows past it while being read likewise. An upgrade to
// "/v1/ws" becomes a WsSession; any other request goes to the router on the
// main loop and its answer is written back here. Keep-alive connections
// wait for the next request with a time-out. Network thread only, except
// shutdownNow().
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <memory>
#include <optional>
#include <string>

#include "server/http_router.h"
#include "server/net/net_shared.h"

namespace vx::server {

template <class Stream>
class HttpSession : public NetSessionHandle, public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  HttpSession(Stream&& stream, std::shared_ptr<NetShared> shared, std::string remoteAddress, Admission::Ticket ticket);
  ~HttpSession() override;

  void run();
  void shutdownNow() override;

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void onHandshake(boost::beast::error_code ec);
  void readHeader();
  void onHeader(boost::beast::error_code ec, std::size_t bytes);
  void onBody(boost::beast::error_code ec, std::size_t bytes);
  void upgrade();
  void dispatch();
  void answer(const HttpResponse& response, bool close);
  void onWrite(bool close, boost::beast::error_code ec, std::size_t bytes);
  void closeConnection();
  void drain();

  Stream stream_;
  // Kept apart from stream_, which moves into a WsSession on upgrade:
  // shutdownNow() may be called from the main loop at any moment.
  boost::asio::any_io_executor executor_;
  bool upgraded_ = false;  // stream_ belongs to a WsSession now
  std::shared_ptr<NetShared> shared_;
  std::string remote_;
  Admission::Ticket ticket_;  // moves to the WsSession on upgrade
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> response_;
  bool firstRequest_ = true;
};

using PlainHttpSession = HttpSession<boost::beast::tcp_stream>;
using TlsHttpSession = HttpSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace vx::server
