// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/signaling/net/soup_web_socket_channel.h"

#include "base/log.h"

namespace vx {

// Each C callback gets its own heap box. Signal boxes are freed by destroy() when their closure
// goes; the handshake box is freed by onHandshakeDone.
struct SoupWebSocketChannel::Box {
  std::weak_ptr<SoupWebSocketChannel> channel;
  static void destroy(gpointer data, GClosure*) { delete static_cast<Box*>(data); }
};

std::shared_ptr<SoupWebSocketChannel> SoupWebSocketChannel::open(SoupSession* session, const std::string& url,
                                                                 const std::shared_ptr<CertificatePin>& pin) {
  auto msg = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
  if (!msg) throw WebSocketError("invalid WebSocket URL");
  if (pin) CertificatePin::attach(pin, G_OBJECT(msg.get()));
  std::shared_ptr<SoupWebSocketChannel> ch(new SoupWebSocketChannel());
  ch->handshake_ = msg;
  ch->session_ = GObjectPtr<SoupSession>::addRef(session);
  ch->cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  soup_session_websocket_connect_async(session, msg.get(), /*origin=*/nullptr,
                                       /*protocols=*/nullptr, G_PRIORITY_DEFAULT, ch->cancellable_.get(),
                                       &SoupWebSocketChannel::onHandshakeDone, new Box{ch});
  return ch;
}

SoupWebSocketChannel::~SoupWebSocketChannel() {
  disconnectSignals();
  // A pending handshake is abandoned; its callback finds the channel gone.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
}

void SoupWebSocketChannel::onHandshakeDone(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership first, so the box is freed on every path, including when the channel no longer
  // exists.
  std::unique_ptr<Box> box(static_cast<Box*>(data));
  GError* error = nullptr;
  auto conn = GObjectPtr<SoupWebsocketConnection>::adopt(
      soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error));
  auto self = box->channel.lock();
  if (self) {
    // Listeners run inside handshakeDone, and an exception must not unwind through the C frames of
    // GLib.
    try {
      self->handshakeDone(conn.get(), error);
    } catch (const std::exception& e) {
      log(LogLevel::kError, std::string("websocket handler failed: ") + e.what());
    }
  }
  // Freed last because handshakeDone still reads its message.
  if (error) g_error_free(error);
}

void SoupWebSocketChannel::handshakeDone(SoupWebsocketConnection* conn, GError* error) {
  if (state_ != State::opening) return;  // closed meanwhile: quiet end
  if (!conn) {
    // A refused certificate says which one it was rather than libsoup's
    // "Unacceptable TLS certificate".
    auto refusal = CertificatePin::refusalText(G_OBJECT(handshake_.get()));
    errors_.emit(WebSocketError(refusal ? *refusal : error ? error->message : "WebSocket handshake failed"));
    finish();
    return;
  }
  conn_ = GObjectPtr<SoupWebsocketConnection>::addRef(conn);
  soup_websocket_connection_set_max_incoming_payload_size(conn, kMaxIncomingPayload);
  connectSignal("message", G_CALLBACK(&SoupWebSocketChannel::onMessage));
  connectSignal("error", G_CALLBACK(&SoupWebSocketChannel::onError));
  connectSignal("closed", G_CALLBACK(&SoupWebSocketChannel::onClosed));
  state_ = State::open;
  auto queued = std::exchange(queued_, {});
  for (const auto& text : queued) send(text);
}

void SoupWebSocketChannel::connectSignal(const char* name, GCallback cb) {
  handlers_.push_back(
      g_signal_connect_data(conn_.get(), name, cb, new Box{weak_from_this()}, &Box::destroy, GConnectFlags(0)));
}

// Before a successful handshake handlers_ is empty, so the null conn_ is never used here.
void SoupWebSocketChannel::disconnectSignals() {
  for (gulong id : handlers_) g_signal_handler_disconnect(conn_.get(), id);
  handlers_.clear();
}

void SoupWebSocketChannel::onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  // The locked pointer keeps the channel alive even if a listener drops the last outside
  // reference.
  auto self = static_cast<Box*>(data)->channel.lock();
  if (!self || self->state_ != State::open) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  // An empty message may have a null data pointer, which std::string must not be given.
  WebSocketFrame frame{type == SOUP_WEBSOCKET_DATA_BINARY, std::string(bytes ? bytes : "", size)};
  try {
    self->frames_.emit(frame);
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("websocket handler failed: ") + e.what());
  }
}

void SoupWebSocketChannel::onError(SoupWebsocketConnection*, GError* error, gpointer data) {
  auto self = static_cast<Box*>(data)->channel.lock();
  if (!self || self->state_ != State::open) return;
  try {
    self->errors_.emit(WebSocketError(error ? error->message : "WebSocket error"));
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("websocket handler failed: ") + e.what());
  }
}

void SoupWebSocketChannel::onClosed(SoupWebsocketConnection* conn, gpointer data) {
  auto self = static_cast<Box*>(data)->channel.lock();
  if (!self || self->state_ != State::open) return;
  // libsoup reports 0 when the peer sent no close code.
  const gushort code = soup_websocket_connection_get_close_code(conn);
  // Without a code, closeCode_ and closeReason_ both stay empty.
  if (code != 0) {
    self->closeCode_ = code;
    const char* reason = soup_websocket_connection_get_close_data(conn);
    self->closeReason_ = reason ? reason : "";
  }
  try {
    self->finish();
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("websocket handler failed: ") + e.what());
  }
}

void SoupWebSocketChannel::send(const std::string& text) {
  switch (state_) {
    case State::opening:
      queued_.push_back(text);
      break;
    case State::open:
      // Once closing has begun libsoup drops outgoing frames by itself.
      soup_websocket_connection_send_text(conn_.get(), text.c_str());
      break;
    case State::closed:
      break;
  }
}

// Returns only once the channel is closed. While opening, it cancels the handshake and finishes at
// once; the late callback then sees the closed state and does nothing. A repeated call during the
// closing handshake sends nothing more and just waits on done_.
Task<void> SoupWebSocketChannel::close(int code, std::string reason) {
  auto self = shared_from_this();
  if (state_ == State::opening) {
    g_cancellable_cancel(cancellable_.get());
    finish();
  } else if (state_ == State::open && soup_websocket_connection_get_state(conn_.get()) == SOUP_WEBSOCKET_STATE_OPEN) {
    // libsoup completes the closing handshake, or gives up on a silent peer
    // after a few seconds; either way "closed" follows.
    soup_websocket_connection_close(conn_.get(), static_cast<gushort>(code), reason.empty() ? nullptr : reason.c_str());
  }
  co_await done_;
}

void SoupWebSocketChannel::finish() {
  if (state_ == State::closed) return;
  // Set before anything is emitted, so a listener that calls send() or close() meets a closed
  // channel and finish() cannot run twice. Listeners of closed_ are told before done_ is
  // completed.
  state_ = State::closed;
  queued_.clear();
  disconnectSignals();
  closed_.emit(Unit{});
  done_.complete();
}

}  // namespace vx
