// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "server/address_key.h"
#include "server/net/http_session.h"

namespace vx::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Binds in the constructor and then keeps one accept pending at a time: onAccept() admits or
// refuses the connection, starts a session that takes over its ticket, and asks for the next.
// After construction the acceptor and the retry timer are used on the acceptor's strand, which is
// why run() and close() post there. Addresses are written as host and port with IPv6 hosts in
// brackets, so ::1 on port 80 becomes [::1]:80.
std::string addressText(const tcp::endpoint& ep) {
  const std::string host = ep.address().to_string();
  return (ep.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(ep.port());
}

}  // namespace

Listener::Listener(asio::io_context& io, const tcp::endpoint& endpoint, asio::ssl::context* tls,
                   std::shared_ptr<NetShared> shared)
    : io_(io),
      acceptor_(asio::make_strand(io)),
      retry_(acceptor_.get_executor()),
      tls_(tls),
      shared_(std::move(shared)) {
  acceptor_.open(endpoint.protocol());
  // Lets a restarted server bind while connections of the previous run are still in TIME_WAIT.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  // An IPv6 wildcard address then takes no IPv4 connections, whatever the system's default is.
  if (endpoint.address().is_v6()) acceptor_.set_option(asio::ip::v6_only(true));
  acceptor_.bind(endpoint);
  // A crowd of devices reconnecting at once after a restart must not find
  // the accept queue full.
  acceptor_.listen(4096);
  port_ = acceptor_.local_endpoint().port();
}

void Listener::run() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
}

void Listener::close() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    beast::error_code ignored;
    // Both waits must end: a retry that is still pending would otherwise hold the listener until
    // it fires.
    self->retry_.cancel();
    self->acceptor_.close(ignored);
  });
}

void Listener::accept() {
  if (!acceptor_.is_open()) return;
  acceptor_.async_accept(asio::make_strand(io_), beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
}

void Listener::onAccept(beast::error_code ec, tcp::socket socket) {
  // An accept may have succeeded just before close() ran; its socket is then dropped unserved.
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec) {
    // Out of descriptors or memory: the connection waits in the queue.
    retry_.expires_after(std::chrono::milliseconds(50));
    retry_.async_wait([self = shared_from_this()](beast::error_code e) {
      if (!e) self->accept();
    });
    return;
  }
  beast::error_code ignored;
  const auto remote = socket.remote_endpoint(ignored);
  // The lookup fails when the device has already disconnected.
  std::string address = ignored ? std::string("unknown") : addressText(remote);
  // Before anything is read or allocated for it: a refused connection costs
  // its descriptor for the time of this call only.
  Admission::Refusal refusal = Admission::Refusal::kNone;
  Admission::Ticket ticket = shared_->admission->admit(addressKey(address), &refusal);
  if (refusal != Admission::Refusal::kNone) {
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    accept();
    return;
  }
  // Small frames go out at once instead of waiting for earlier data to be acknowledged.
  socket.set_option(tcp::no_delay(true), ignored);
  if (tls_) {
    std::make_shared<TlsHttpSession>(beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls_),
                                     shared_, std::move(address), std::move(ticket))
        ->run();
  } else {
    std::make_shared<PlainHttpSession>(beast::tcp_stream(std::move(socket)), shared_, std::move(address),
                                       std::move(ticket))
        ->run();
  }
  accept();
}

}  // namespace vx::server
