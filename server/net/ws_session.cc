// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/ws_session.h"

#include <boost/asio/post.hpp>

namespace vx::server {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;

template <class Stream>
WsSession<Stream>::WsSession(Stream&& stream, std::shared_ptr<NetShared> shared, std::string remoteAddress,
                             Admission::Ticket ticket)
    : ws_(std::move(stream)),
      executor_(ws_.get_executor()),
      shared_(std::move(shared)),
      remote_(std::move(remoteAddress)),
      ticket_(std::move(ticket)),
      closeDeadline_(executor_) {
  ++shared_->liveSockets;
}

template <class Stream>
WsSession<Stream>::~WsSession() {
  --shared_->liveSockets;
}

template <class Stream>
void WsSession<Stream>::run(http::request<http::string_body> request) {
  // The hub has its own idle time-out (it knows which frames count); the
  // stream's only cover the handshakes.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = shared_->settings.handshakeTimeout;
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "vexel-server"); }));
  // Frames are small JSON objects: compression (off by default) would cost
  // CPU per frame and let a small frame inflate past the limit.
  ws_.read_message_max(shared_->settings.maxFrameBytes);
  ws_.auto_fragment(false);
  ws_.async_accept(request, beast::bind_front_handler(&WsSession::onAccept, this->shared_from_this()));
}

template <class Stream>
void WsSession<Stream>::onAccept(beast::error_code ec) {
  if (ec) return;  // the device never saw an open socket; nothing to report
  peer_ = std::make_shared<BeastPeer>(this->weak_from_this(), remote_);
  shared_->inbox->post([shared = shared_, peer = peer_] {
    if (shared->webSocketOpened) shared->webSocketOpened(peer);
  });
  read();
}

template <class Stream>
void WsSession<Stream>::read() {
  ws_.async_read(in_, beast::bind_front_handler(&WsSession::onRead, this->shared_from_this()));
}

template <class Stream>
void WsSession<Stream>::onRead(beast::error_code ec, std::size_t) {
  if (ec) {
    if (ec == websocket::error::closed) {
      reportClosed(ws_.reason().code, "closed");
    } else if (ec == websocket::error::message_too_big) {
      reportClosed(websocket::close_code::too_big,
                   "frame larger than " + std::to_string(shared_->settings.maxFrameBytes) + " bytes");
    } else {
      reportClosed(websocket::close_code::abnormal, ec.message());
    }
    return;
  }
  const bool text = ws_.got_text();
  std::string frame = beast::buffers_to_string(in_.data());
  in_.consume(in_.size());
  // An idle socket should not keep the memory of the largest frame it ever got.
  if (in_.capacity() > 8192) in_.shrink_to_fit();
  shared_->inbox->post([peer = peer_, text, frame = std::move(frame)] {
    if (text) {
      peer->deliverText(frame);
    } else {
      peer->deliverBinary();
    }
  });
  read();
}

template <class Stream>
void WsSession<Stream>::reportClosed(int code, std::string why) {
  if (reported_ || !peer_) return;
  reported_ = true;
  shared_->inbox->post([peer = peer_, code, why = std::move(why)] { peer->deliverClosed(code, why); });
}

template <class Stream>
void WsSession<Stream>::sendText(std::string text) {
  boost::asio::post(
      executor_, [self = this->shared_from_this(), text = std::move(text)]() mutable { self->queue(std::move(text)); });
}

template <class Stream>
void WsSession<Stream>::close(int code, std::string reason) {
  boost::asio::post(executor_, [self = this->shared_from_this(), code, reason = std::move(reason)]() mutable {
    self->requestClose(code, std::move(reason));
  });
}

template <class Stream>
void WsSession<Stream>::queue(std::string text) {
  if (closeSent_ || pendingClose_ || !ws_.is_open() || cut_) return;
  if (queuedBytes_ + text.size() > shared_->settings.maxQueuedBytes) {
    // The device does not read what it is sent: a close frame would wait
    // behind the queue as well, so the socket is cut and the queue freed
    // once the write in progress gives its buffer back.
    cut_ = true;
    reportClosed(websocket::close_code::policy_error,
                 "outgoing queue over " + std::to_string(shared_->settings.maxQueuedBytes) + " bytes");
    cut();
    return;
  }
  queuedBytes_ += text.size();
  out_.push_back(std::move(text));
  if (!writing_) writeNext();
}

template <class Stream>
void WsSession<Stream>::writeNext() {
  writing_ = true;
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(out_.front()),
                  beast::bind_front_handler(&WsSession::onWrite, this->shared_from_this()));
}

template <class Stream>
void WsSession<Stream>::onWrite(beast::error_code ec, std::size_t) {
  queuedBytes_ -= out_.front().size();
  out_.pop_front();
  writing_ = false;
  if (ec) {
    out_.clear();
    queuedBytes_ = 0;
    return;  // the pending read reports the failure
  }
  if (!out_.empty()) {
    writeNext();
  } else if (pendingClose_) {
    startClose();
  }
}

template <class Stream>
void WsSession<Stream>::requestClose(int code, std::string reason) {
  if (closeSent_ || pendingClose_) return;
  reported_ = true;  // the main loop closed it: it expects no event
  // A close reason may hold at most 123 bytes.
  if (reason.size() > 123) reason.resize(123);
  pendingClose_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
  closeDeadline_.expires_after(shared_->settings.closeGrace);
  closeDeadline_.async_wait([weak = this->weak_from_this()](beast::error_code ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->cut();
  });
  if (!writing_) startClose();
}

template <class Stream>
void WsSession<Stream>::cut() {
  cut_ = true;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  if (!socket.is_open()) return;
  beast::error_code ignored;
  // shutdown first: the peer learns at once, even while a write to it waits
  // for room in its window.
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

template <class Stream>
void WsSession<Stream>::startClose() {
  if (closeSent_ || !ws_.is_open()) return;
  closeSent_ = true;
  // The pending read ends when the device answers the close (or the
  // handshake time-out passes); that releases the session.
  ws_.async_close(*pendingClose_, [self = this->shared_from_this()](beast::error_code) {});
}

template class WsSession<beast::tcp_stream>;
template class WsSession<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace vx::server
