// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/soup/websocket_peer.h"

#include "base/log.h"
#include "base/scheduler.h"

namespace vx::server {

std::shared_ptr<WebSocketPeer> WebSocketPeer::create(SoupWebsocketConnection* conn, std::string remoteAddress,
                                                     std::uint64_t maxFrameBytes, std::shared_ptr<std::size_t> live) {
  // libsoup enforces this limit itself: a larger message ends the connection before onMessage()
  // sees it.
  g_object_set(conn, "max-incoming-payload-size", static_cast<guint64>(maxFrameBytes), nullptr);
  return std::shared_ptr<WebSocketPeer>(new WebSocketPeer(conn, std::move(remoteAddress), std::move(live)));
}

WebSocketPeer::WebSocketPeer(SoupWebsocketConnection* conn, std::string remoteAddress,
                             std::shared_ptr<std::size_t> live)
    : conn_(GObjectPtr<SoupWebsocketConnection>::addRef(conn)),
      remote_(std::move(remoteAddress)),
      live_(std::move(live)) {
  // Pairs with the decrement in the destructor, so the shared count equals the peers alive.
  if (live_) ++*live_;
}

WebSocketPeer::~WebSocketPeer() {
  // The handlers go first, so the close below cannot call back into a peer being destroyed.
  disconnectSignals();
  if (conn_ && soup_websocket_connection_get_state(conn_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(conn_.get(), close_code::kGoingAway, nullptr);
  if (live_) --*live_;
}

void WebSocketPeer::start(Events events) {
  events_ = std::move(events);
  // The peer holds itself until onClosed(), so the "closed" signal still finds it after other
  // owners have let go. This needs a shared_ptr owner, which create() provides.
  selfUntilClosed_ = shared_from_this();
  link_ = new Link{weak_from_this()};
  // Empty on purpose: GLib calls it once per closure, so deleting here would free the one Link
  // three times.
  auto freeLink = [](gpointer data, GClosure*) {};
  // The three handlers share link_; it is freed in disconnectSignals().
  g_signal_connect_data(conn_.get(), "message", G_CALLBACK(&WebSocketPeer::onMessage), link_, freeLink,
                        GConnectFlags(0));
  g_signal_connect_data(conn_.get(), "error", G_CALLBACK(&WebSocketPeer::onError), link_, freeLink, GConnectFlags(0));
  g_signal_connect_data(conn_.get(), "closed", G_CALLBACK(&WebSocketPeer::onClosed), link_, freeLink, GConnectFlags(0));
}

void WebSocketPeer::disconnectSignals() {
  if (!link_) return;
  // The three handlers carry the same data pointer, so one call removes them all; it must precede
  // the delete, or they would keep a dangling Link.
  g_signal_handlers_disconnect_by_data(conn_.get(), link_);
  delete link_;
  link_ = nullptr;
}

void WebSocketPeer::send(const std::string& text) {
  if (closing_ || soup_websocket_connection_get_state(conn_.get()) != SOUP_WEBSOCKET_STATE_OPEN) return;
  soup_websocket_connection_send_text(conn_.get(), text.c_str());
}

void WebSocketPeer::close(int code, const std::string& reason) {
  if (closing_) return;
  // Set before the handshake starts: from here on send() and onMessage() do nothing and onClosed()
  // reports nothing, since the caller already knows.
  closing_ = true;
  if (soup_websocket_connection_get_state(conn_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(conn_.get(), static_cast<gushort>(code), reason.c_str());
}

void WebSocketPeer::onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto peer = static_cast<Link*>(data)->peer.lock();
  if (!peer || peer->closing_) return;
  try {
    if (type == SOUP_WEBSOCKET_DATA_TEXT) {
      gsize size = 0;
      const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
      // The view points into message and is valid only during this call.
      if (peer->events_.text) peer->events_.text(std::string_view(bytes ? bytes : "", size));
    } else if (peer->events_.binary) {
      peer->events_.binary();
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("signaling frame failed: ") + e.what());
  }
}

void WebSocketPeer::onError(SoupWebsocketConnection*, GError* error, gpointer data) {
  auto peer = static_cast<Link*>(data)->peer.lock();
  // Kept for onClosed(), which gives it as the reason in place of the plain "closed".
  if (peer && error) peer->lastError_ = error->message;
}

void WebSocketPeer::onClosed(SoupWebsocketConnection* conn, gpointer data) {
  auto peer = static_cast<Link*>(data)->peer.lock();
  if (!peer) return;
  const int code = soup_websocket_connection_get_close_code(conn);
  const std::string why = peer->lastError_.empty() ? std::string("closed") : peer->lastError_;
  // Moving the callbacks out frees what they capture when this function returns, though the peer
  // itself lives a little longer.
  auto events = std::move(peer->events_);
  // Read before closing_ is set below, which would otherwise hide a close that came from the other
  // side.
  const bool report = !peer->closing_;
  peer->closing_ = true;
  try {
    if (report && events.closed) events.closed(code, why);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("signaling close failed: ") + e.what());
  }
  // The last reference may be this one; release it after libsoup's signal
  // emission has returned.
  auto self = std::move(peer->selfUntilClosed_);
  currentScheduler()->post([self] {});
}

}  // namespace vx::server
