// SPDX-License-Identifier: GPL-3.0-or-later
// WsSession: one signaling WebSocket on a network thread of the Beast core,
// over a plain or a TLS stream. It finishes the opening handshake, then
// reads frames and hands each to its BeastPeer on the main loop; frames the
// main loop sends wait in the outgoing queue (queuedBytes()) and are written
// one at a time. A close requested from the main loop is sent after the
// frames queued before it. Messages over the frame limit make Beast close
// the socket with 1009; a device that lets more than maxQueuedBytes of
// frames pile up unread has its socket cut, and so has one that has not
// finished the closing handshake closeGrace after the server closed it
// (timed out, replaced, over a limit). An idle socket costs one pending read in epoll and
// its buffers, nothing on the main loop. Network thread only, except
// sendText() and close(), which post to the socket's strand.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "server/net/beast_peer.h"
#include "server/net/net_shared.h"
#include "server/net/ws_link.h"

namespace vx::server {

template <class Stream>
class WsSession : public WsLink, public std::enable_shared_from_this<WsSession<Stream>> {
 public:
  WsSession(Stream&& stream, std::shared_ptr<NetShared> shared, std::string remoteAddress, Admission::Ticket ticket);
  ~WsSession() override;

  // Answers the upgrade request and starts reading.
  void run(boost::beast::http::request<boost::beast::http::string_body> request);

  void sendText(std::string text) override;
  void close(int code, std::string reason) override;

 private:
  void onAccept(boost::beast::error_code ec);
  void read();
  void onRead(boost::beast::error_code ec, std::size_t bytes);
  void queue(std::string text);
  void writeNext();
  void onWrite(boost::beast::error_code ec, std::size_t bytes);
  void requestClose(int code, std::string reason);
  void startClose();
  void reportClosed(int code, std::string why);
  // Ends the TCP connection now: nothing more is written or read, and the
  // descriptor is released once the operations in progress return.
  void cut();

  boost::beast::websocket::stream<Stream> ws_;
  // A copy, so that other threads post to the strand without touching ws_.
  boost::asio::any_io_executor executor_;
  std::shared_ptr<NetShared> shared_;
  std::string remote_;
  Admission::Ticket ticket_;
  // Armed when the server closes the socket: a device that reads neither
  // its queue nor the close frame cannot keep the socket past it.
  boost::asio::steady_timer closeDeadline_;
  std::shared_ptr<BeastPeer> peer_;  // created once the handshake succeeded
  boost::beast::flat_buffer in_;
  std::deque<std::string> out_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closeSent_ = false;
  bool cut_ = false;  // closed for a queue over its bound
  std::optional<boost::beast::websocket::close_reason> pendingClose_;
  bool reported_ = false;
};

using PlainWsSession = WsSession<boost::beast::tcp_stream>;
using TlsWsSession = WsSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace vx::server
