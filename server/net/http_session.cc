// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/http_session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include "server/net/ws_session.h"

namespace vx::server {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

namespace {

// Runs a connection as a chain of asynchronous steps: TLS handshake if needed, headers, body,
// dispatch to the main loop, answer, then headers again. Each pending step holds a shared_ptr to
// the session, so a handler that returns without starting another step lets the session be
// destroyed, and the socket with it. Stream work stays on the connection's strand; the main loop's
// answer is posted back there. An upgrade leaves the chain by moving the stream and the ticket
// into a WsSession.
template <class Stream>
constexpr bool kIsTls = !std::is_same_v<Stream, beast::tcp_stream>;

HttpResponse tooLarge(std::size_t limit) {
  return HttpResponse::error(413, "too_large", "the request body is larger than " + std::to_string(limit) + " bytes");
}

// Statuses whose answers carry no body.
bool bodiless(int status) { return status < 200 || status == 204 || status == 304; }

}  // namespace

// executor_ is read from the stream_ member, not from the moved-from argument, so stream_ must
// stay declared before it.
template <class Stream>
HttpSession<Stream>::HttpSession(Stream&& stream, std::shared_ptr<NetShared> shared, std::string remoteAddress,
                                 Admission::Ticket ticket)
    : stream_(std::move(stream)),
      executor_(stream_.get_executor()),
      shared_(std::move(shared)),
      remote_(std::move(remoteAddress)),
      ticket_(std::move(ticket)) {}

template <class Stream>
HttpSession<Stream>::~HttpSession() {
  // After an upgrade the key is already gone and this second removal does nothing.
  shared_->untrack(this);
}

template <class Stream>
void HttpSession<Stream>::run() {
  // Registered before the flag is read, so a stop at this moment either finds the session in the
  // registry or is noticed on the next line. This cannot move to the constructor, where
  // weak_from_this() is still empty.
  shared_->track(this, this->weak_from_this());
  if (shared_->stopping) return;
  if constexpr (kIsTls<Stream>) {
    beast::get_lowest_layer(stream_).expires_after(shared_->settings.handshakeTimeout);
    stream_.async_handshake(boost::asio::ssl::stream_base::server,
                            beast::bind_front_handler(&HttpSession::onHandshake, this->shared_from_this()));
  } else {
    readHeader();
  }
}

template <class Stream>
void HttpSession<Stream>::shutdownNow() {
  boost::asio::post(executor_, [self = this->shared_from_this()] {
    // Tested on the strand, where upgrade() sets it: a shutdown posted just before an upgrade must
    // not touch the moved-from stream.
    if (self->upgraded_) return;
    beast::error_code ignored;
    beast::get_lowest_layer(self->stream_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(self->stream_).close();
  });
}

template <class Stream>
void HttpSession<Stream>::onHandshake(beast::error_code ec) {
  if (ec) return;
  readHeader();
}

template <class Stream>
void HttpSession<Stream>::readHeader() {
  // A parser handles one message, so every request gets a new one. buffer_ is kept, since it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(shared_->settings.maxHeaderBytes));
  parser_->body_limit(shared_->settings.maxBodyBytes);
  // With the default settings the first request has 30 seconds to send its headers and a later one
  // 60, idle time included. onHeader() restarts the clock for the body.
  beast::get_lowest_layer(stream_).expires_after(firstRequest_ ? shared_->settings.requestTimeout
                                                               : shared_->settings.keepAliveTimeout);
  firstRequest_ = false;
  http::async_read_header(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&HttpSession::onHeader, this->shared_from_this()));
}

template <class Stream>
void HttpSession<Stream>::onHeader(beast::error_code ec, std::size_t) {
  if (ec) {
    if (ec == http::error::header_limit) {
      answer(HttpResponse::error(431, "bad_request", "request headers too large"), true);
    } else if (ec == http::error::body_limit) {
      // The declared Content-Length is over the limit: refused before any
      // of the body is read.
      answer(tooLarge(shared_->settings.maxBodyBytes), true);
    } else if (ec != http::error::end_of_stream && ec != boost::asio::error::operation_aborted) {
      closeConnection();
    }
    // A client that closed between requests, or a cancelled read, needs no answer; returning here
    // releases the session.
    return;
  }
  // Headers are in; nothing of the body has been read yet. Limits that only
  // need the headers belong here.
  const auto& req = parser_->get();
  if (websocket::is_upgrade(req)) {
    upgrade();
    return;
  }
  beast::get_lowest_layer(stream_).expires_after(shared_->settings.requestTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&HttpSession::onBody, this->shared_from_this()));
}

template <class Stream>
void HttpSession<Stream>::onBody(beast::error_code ec, std::size_t) {
  // A chunked body declares no length, so its size shows only while it is read. The connection
  // closes after the answer because the rest of the body is still unread and would be taken for
  // the next request.
  if (ec == http::error::body_limit) {
    answer(tooLarge(shared_->settings.maxBodyBytes), true);
    return;
  }
  if (ec) {
    closeConnection();
    return;
  }
  dispatch();
}

template <class Stream>
void HttpSession<Stream>::upgrade() {
  auto req = parser_->release();
  const std::string target(req.target());
  // Only the path is compared: "/v1/ws?a=1" is cut to "/v1/ws", and without a '?' find() returns
  // npos and substr() keeps the whole target.
  if (target.substr(0, target.find('?')) != "/v1/ws") {
    answer(HttpResponse::error(404, "not_found", "not found"), true);
    return;
  }
  // Untracking keeps later sweeps away, and upgraded_ stops a shutdown that is already posted.
  // Both come before the stream is moved.
  shared_->untrack(this);
  upgraded_ = true;
  beast::get_lowest_layer(stream_).expires_never();
  std::make_shared<WsSession<Stream>>(std::move(stream_), shared_, remote_, std::move(ticket_))->run(std::move(req));
}

template <class Stream>
void HttpSession<Stream>::dispatch() {
  // No deadline runs while the router works; answer() sets a new one for the write.
  beast::get_lowest_layer(stream_).expires_never();
  auto req = parser_->release();
  HttpRequest out;
  out.method = std::string(req.method_string());
  const std::string target(req.target());
  const auto q = target.find('?');
  // "/a?b=1" gives the path "/a" and the query text "b=1".
  out.path = target.substr(0, q);
  if (q != std::string::npos) out.query = HttpRequest::parseQuery(target.substr(q + 1));
  for (const auto& field : req) {
    std::string name(field.name_string());
    // Header names are case-insensitive, so handlers look them up in lower case. The cast to
    // unsigned char is needed because tolower() is undefined for negative values.
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A repeated header keeps its last value.
    out.headers[name] = std::string(field.value());
  }
  out.body = std::move(req.body());
  out.remoteAddress = remote_;
  const bool keepAlive = req.keep_alive();
  auto self = this->shared_from_this();
  auto executor = stream_.get_executor();
  // The closure owns the request and a reference to the session, which has no socket operation
  // pending meanwhile and would otherwise be destroyed.
  shared_->inbox->post([shared = shared_, self, executor, keepAlive, request = std::move(out)]() mutable {
    if (!shared->httpRequest) return;
    shared->httpRequest(std::move(request), [self, executor, keepAlive](HttpResponse response) {
      boost::asio::post(executor,
                        [self, keepAlive, response = std::move(response)] { self->answer(response, !keepAlive); });
    });
  });
}

template <class Stream>
void HttpSession<Stream>::answer(const HttpResponse& r, bool close) {
  // Overrides keep-alive during a stop, so that no further request is read.
  if (shared_->stopping) close = true;
  auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(r.status), 11);
  res->set(http::field::server, "vexel-server");
  for (const auto& [name, value] : r.headers) res->set(name, value);
  if (!bodiless(r.status)) {
    // Set after the handler's own headers, so contentType wins over a Content-Type among them.
    res->set(http::field::content_type, r.contentType);
    res->body() = r.body;
  }
  res->keep_alive(!close);
  // Derives Content-Length from the body, so it must follow the body assignment.
  res->prepare_payload();
  // async_write() only refers to the message, so the member keeps it alive until onWrite().
  response_ = res;
  beast::get_lowest_layer(stream_).expires_after(shared_->settings.requestTimeout);
  http::async_write(stream_, *response_,
                    beast::bind_front_handler(&HttpSession::onWrite, this->shared_from_this(), close));
}

template <class Stream>
void HttpSession<Stream>::onWrite(bool close, beast::error_code ec, std::size_t) {
  response_.reset();
  if (ec || close) {
    closeConnection();
    return;
  }
  readHeader();
}

template <class Stream>
void HttpSession<Stream>::closeConnection() {
  beast::error_code ignored;
  if constexpr (kIsTls<Stream>) {
    // A TLS close_notify without waiting for the other side's.
    beast::get_lowest_layer(stream_).expires_after(shared_->settings.handshakeTimeout);
    stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
      beast::error_code ignoredToo;
      beast::get_lowest_layer(self->stream_).socket().close(ignoredToo);
    });
  } else {
    // Lingering close: the device may still be sending a body we refused;
    // closing with unread data would reset the connection and could destroy
    // the answer before the device read it. Read and drop until it closes.
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    // Set once and not renewed by drain(), so a device that keeps sending is still cut off after
    // two seconds in total.
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }
}

template <class Stream>
void HttpSession<Stream>::drain() {
  if constexpr (!kIsTls<Stream>) {
    // The bytes read are never committed, so the buffer does not grow however much arrives.
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->drain();
                            });
  }
}

// The member bodies are visible only here, so a further stream type needs its own instantiation or
// it will not link.
template class HttpSession<beast::tcp_stream>;
template class HttpSession<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace vx::server
