// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ws_test_client.h"

#include "tests/support/loop.h"

namespace vx::test {

// Turns libsoup's callback-driven WebSocket into blocking calls: each wait runs the main loop
// until a callback has changed the state it checks, or the limit passes. onConnected() stores the
// connection and attaches the other handlers; onMessage() queues text frames for next() and
// nextOf(), and onClosed() records the close code. The callbacks get a small heap block instead of
// the client itself, so a connect that ends after the client is gone finds a null self.
WsTestClient::WsTestClient() : alive_(new Alive{this}), session_(GObjectPtr<SoupSession>::adopt(soup_session_new())) {
  // Loopback tests must not go through a desktop proxy.
  g_object_set(session_.get(), "proxy-resolver", nullptr, nullptr);
}

WsTestClient::~WsTestClient() {
  if (conn_) {
    // The handlers were attached with alive_ as their data, which is what finds them here. They
    // must be off before alive_ is freed, as the connection can live on through other references.
    g_signal_handlers_disconnect_by_data(conn_.get(), alive_);
    if (soup_websocket_connection_get_state(conn_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(conn_.get(), SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  }
  // A pending connect still holds alive_: it sees self == nullptr and frees it.
  if (connecting_) {
    alive_->self = nullptr;
  } else {
    delete alive_;
  }
}

// libsoup asks here only about a certificate that failed its normal checks. The flags are ignored:
// an exact match with the given certificate is enough, so a self-signed one passes.
gboolean WsTestClient::onAcceptCertificate(SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags, gpointer data) {
  auto* trusted = static_cast<GTlsCertificate*>(data);
  return trusted && g_tls_certificate_is_same(cert, trusted);
}

bool WsTestClient::connect(const std::string& url, ms limit, const std::string& trustedCertPem) {
  error_.clear();
  SoupMessage* msg = soup_message_new("GET", url.c_str());
  if (!msg) {
    error_ = "bad url";
    return false;
  }
  if (!trustedCertPem.empty()) {
    GError* err = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_pem(trustedCertPem.c_str(), -1, &err);
    if (!cert) {
      error_ = err ? err->message : "bad certificate";
      g_clear_error(&err);
      g_object_unref(msg);
      return false;
    }
    // The signal handler gets a bare pointer, so this member keeps the certificate alive for it.
    trusted_ = GObjectPtr<GTlsCertificate>::adopt(cert);
    g_signal_connect(msg, "accept-certificate", G_CALLBACK(&WsTestClient::onAcceptCertificate), cert);
  }
  connecting_ = true;
  soup_session_websocket_connect_async(session_.get(), msg, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
                                       &WsTestClient::onConnected, alive_);
  g_object_unref(msg);
  // The callback clears connecting_ on success and on failure alike, hence the isOpen() test
  // below. A timeout does not cancel the attempt: connecting_ stays true and a later run of the
  // loop can still complete it.
  const bool ended = runLoopUntil([this] { return !connecting_; }, limit);
  if (!ended) error_ = "connect timed out";
  return ended && isOpen();
}

void WsTestClient::onConnected(GObject* source, GAsyncResult* result, gpointer data) {
  auto* alive = static_cast<Alive*>(data);
  GError* err = nullptr;
  // The result is collected before self is looked at, so that the connection or error can be
  // released even when the client is gone.
  SoupWebsocketConnection* conn = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &err);
  WsTestClient* self = alive->self;
  if (!self) {
    delete alive;
    if (conn) g_object_unref(conn);
    g_clear_error(&err);
    return;
  }
  self->connecting_ = false;
  if (!conn) {
    self->error_ = err ? err->message : "connect failed";
    g_clear_error(&err);
    return;
  }
  self->conn_ = GObjectPtr<SoupWebsocketConnection>::adopt(conn);
  self->closed_ = false;
  // The server's frame limit is what is under test, not the client's.
  g_object_set(conn, "max-incoming-payload-size", static_cast<guint64>(0), nullptr);
  g_signal_connect(conn, "message", G_CALLBACK(&WsTestClient::onMessage), alive);
  g_signal_connect(conn, "closed", G_CALLBACK(&WsTestClient::onClosed), alive);
}

void WsTestClient::onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto* self = static_cast<Alive*>(data)->self;
  // Binary frames are dropped here, so they never show up in queued() or next().
  if (!self || type != SOUP_WEBSOCKET_DATA_TEXT) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  // An empty frame may come with a null pointer; it is queued as an empty string.
  self->frames_.emplace_back(bytes ? bytes : "", size);
}

void WsTestClient::onClosed(SoupWebsocketConnection* conn, gpointer data) {
  auto* self = static_cast<Alive*>(data)->self;
  if (!self) return;
  self->closed_ = true;
  self->closeCode_ = soup_websocket_connection_get_close_code(conn);
}

bool WsTestClient::isOpen() const {
  return conn_ && !closed_ && soup_websocket_connection_get_state(conn_.get()) == SOUP_WEBSOCKET_STATE_OPEN;
}

void WsTestClient::sendText(const std::string& text) {
  // The text is passed as a C string and ends at its first NUL, while sendBinary() passes a
  // length. Both do nothing when the socket is not open.
  if (isOpen()) soup_websocket_connection_send_text(conn_.get(), text.c_str());
}

void WsTestClient::sendBinary(const std::string& bytes) {
  if (isOpen()) soup_websocket_connection_send_binary(conn_.get(), bytes.data(), bytes.size());
}

std::optional<Json> WsTestClient::next(ms limit) {
  if (!runLoopUntil([this] { return !frames_.empty(); }, limit)) return std::nullopt;
  std::string text = std::move(frames_.front());
  frames_.pop_front();
  // Parsing does not throw: a malformed frame comes back as a discarded value, so nullopt means
  // only that the limit passed.
  return Json::parse(text, nullptr, false);
}

std::optional<Json> WsTestClient::nextOf(const std::string& type, ms limit) {
  std::optional<Json> found;
  // Each check scans the queue from the front. With "hello" and "pong" queued, nextOf("pong")
  // takes the second and leaves "hello" for later.
  auto scan = [&] {
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      Json j = Json::parse(*it, nullptr, false);
      // is_object() comes first because value() throws on anything but an object, discarded frames
      // included.
      if (j.is_object() && j.value("t", "") == type) {
        frames_.erase(it);
        found = std::move(j);
        return true;
      }
    }
    return false;
  };
  if (!runLoopUntil(scan, limit)) return std::nullopt;
  return found;
}

std::optional<int> WsTestClient::waitClosed(ms limit) {
  // Returns at once if the socket has already closed, since closed_ stays set until the next
  // successful connect.
  if (!runLoopUntil([this] { return closed_; }, limit)) return std::nullopt;
  return closeCode_;
}

void WsTestClient::close() {
  if (!isOpen()) return;
  soup_websocket_connection_close(conn_.get(), SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  // Waits for the closing handshake, so that closed_ and the close code are normally set on
  // return.
  runLoopUntil([this] { return closed_; }, ms(5000));
}

bool WsTestClient::roundTrip(ms limit) {
  send(Json{{"t", "ping"}});
  // nextOf() removes the pong itself; the frames before it stay queued.
  return nextOf("pong", limit).has_value();
}

}  // namespace vx::test
