// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/beast_transport.h"

#include <boost/asio/ip/address.hpp>

#include <stdexcept>

#include "base/log.h"
#include "base/task.h"
#include "server/hub_events.h"
#include "server/net/beast_peer.h"
#include "server/net/listener.h"

namespace vx::server {

namespace asio = boost::asio;

namespace {

// Joins the network threads to the services on the main loop. The constructor fills the state all
// sessions share and loads TLS, start() binds the port and then launches the threads, and stop()
// ends accepting and the HTTP sessions. An upgraded socket arrives through acceptWebSocket() and
// is registered with the hub; a request arrives through serveHttp(), and the router's response
// goes back through the callback that came with it.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Both arguments are taken by value so that the coroutine frame owns them while it is suspended;
// references could dangle once serveHttp() has returned.
Task<void> answerWhenDone(Task<HttpResponse> work, std::function<void(HttpResponse)> answer) {
  HttpResponse response = co_await std::move(work);
  answer(std::move(response));
}

}  // namespace

BeastTransport::BeastTransport(const ServerConfig& config, SignalingHub& hub, HttpRouter& router)
    : config_(config), hub_(hub), router_(router), shared_(std::make_shared<NetShared>()) {
  shared_->settings.maxBodyBytes = config.accounts.maxBodyBytes;
  shared_->settings.maxFrameBytes = config.limits.maxFrameBytes;
  shared_->settings.maxQueuedBytes = config.limits.maxQueuedBytes;
  shared_->settings.closeGrace = config.connections.closeGrace;
  shared_->admission = Admission::create(AdmissionLimits::from(config.connections, connectionBudgetFromFileLimit()));
  shared_->inbox = MainInbox::create();
  // Sessions share ownership of shared_ and can outlive this object, so each callback checks the
  // token before it touches this.
  WeakToken alive = lifetime_.token();
  shared_->webSocketOpened = [this, alive](std::shared_ptr<BeastPeer> peer) {
    if (alive.alive()) acceptWebSocket(std::move(peer));
  };
  shared_->httpRequest = [this, alive](HttpRequest request, std::function<void(HttpResponse)> answer) {
    if (alive.alive()) serveHttp(std::move(request), std::move(answer));
  };
  if (config.tlsEnabled()) {
    tls_.emplace(asio::ssl::context::tls_server);
    tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                      asio::ssl::context::single_dh_use);
    // TLS 1.2 only with forward secrecy and authenticated encryption: no
    // static RSA key exchange, no CBC. TLS 1.3's suites are all of that kind
    // and stay OpenSSL's.
    SSL_CTX_set_options(tls_->native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_set_cipher_list(tls_->native_handle(), kTls12Ciphers) != 1)
      throw std::runtime_error("cannot set the TLS 1.2 cipher suites");
    try {
      tls_->use_certificate_chain_file(config.tlsCertPath);
      tls_->use_private_key_file(config.tlsKeyPath, asio::ssl::context::pem);
    } catch (const boost::system::system_error& e) {
      throw std::runtime_error("cannot load TLS certificate: " + std::string(e.what()));
    }
  }
}

// The order matters: the token ends before the threads do, so closures still in the inbox turn
// into no-ops, and the join comes before the members the threads use are destroyed.
BeastTransport::~BeastTransport() {
  stop();
  lifetime_.end();
  work_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
}

void BeastTransport::start() {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(config_.listenHost, ec);
  if (ec) throw std::runtime_error("invalid listen address: " + config_.listenHost);
  try {
    listener_ = std::make_shared<Listener>(
        io_, asio::ip::tcp::endpoint(address, static_cast<unsigned short>(config_.listenPort)), tls_ ? &*tls_ : nullptr,
        shared_);
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot listen on " + config_.listenHost + ":" + std::to_string(config_.listenPort) +
                             ": " + e.code().message());
  }
  // Read back from the socket, because a configured port of 0 lets the system choose one.
  port_ = listener_->port();
  listener_->run();
  // Without this guard run() would return, and its thread end, as soon as no operation is pending.
  work_.emplace(io_.get_executor());
  // A configured count of 0 or less still gives one thread.
  const int count = std::max(1, config_.networkThreads);
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
}

void BeastTransport::stop() {
  if (stopped_) return;
  stopped_ = true;
  // Set before the sweep: a session that registers too late to be swept sees the flag in its run()
  // and gives up by itself.
  shared_->stopping = true;
  if (listener_) listener_->close();
  shared_->shutdownSessions();
}

void BeastTransport::acceptWebSocket(std::shared_ptr<BeastPeer> peer) {
  const ConnId id = hub_.open(peer);
  // The session posts its frames to the inbox after the closure that led here, so the events are
  // in place before the first frame is delivered.
  peer->start(hubEvents<BeastPeer::Events>(hub_, id, lifetime_.token()));
}

void BeastTransport::serveHttp(HttpRequest request, std::function<void(HttpResponse)> answer) {
  spawn(answerWhenDone(router_.dispatch(std::move(request)), std::move(answer)), "http answer failed: ");
}

}  // namespace vx::server
