// SPDX-License-Identifier: GPL-3.0-or-later
// A client WebSocket on libsoup 3 (SoupSession + SoupWebsocketConnection).
// Created opening by SoupWebSocketConnector; queues text until the handshake
// completes, then passes frames, errors and the close through the channel's
// streams. Signal handlers and the handshake callback hold only a weak
// reference to the channel, and the handlers are disconnected when it goes.
// Main thread only (libsoup runs on the thread-default main context of the
// thread that opened the channel, which is the main loop).
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/signaling/net/web_socket_channel.h"
#include "base/certificate_pin.h"
#include "base/completer.h"
#include "base/gobject_ptr.h"

namespace vx {

class SoupWebSocketChannel : public WebSocketChannel, public std::enable_shared_from_this<SoupWebSocketChannel> {
 public:
  // Largest incoming message accepted. libsoup's default (128 KiB) silently
  // kills the connection on a bigger message; session descriptions with many
  // candidates and ICE server lists stay far below this.
  static constexpr guint64 kMaxIncomingPayload = 1024 * 1024;

  // Starts the handshake; `url` must already have been checked.
  // `pin`, when given, is consulted for a certificate that fails
  // verification.
  static std::shared_ptr<SoupWebSocketChannel> open(SoupSession* session, const std::string& url,
                                                    const std::shared_ptr<CertificatePin>& pin = {});
  ~SoupWebSocketChannel() override;

  void send(const std::string& text) override;
  Task<void> close(int code, std::string reason) override;
  std::optional<int> closeCode() const override { return closeCode_; }
  std::optional<std::string> closeReason() const override { return closeReason_; }
  Stream<WebSocketFrame>& frames() override { return frames_; }
  Stream<WebSocketError>& errors() override { return errors_; }
  Stream<Unit>& closed() override { return closed_; }

 private:
  enum class State { opening, open, closed };
  struct Box;  // weak reference handed to C callbacks

  SoupWebSocketChannel() = default;
  static void onHandshakeDone(GObject* source, GAsyncResult* result, gpointer data);
  static void onMessage(SoupWebsocketConnection* conn, gint type, GBytes* message, gpointer data);
  static void onError(SoupWebsocketConnection* conn, GError* error, gpointer data);
  static void onClosed(SoupWebsocketConnection* conn, gpointer data);

  void handshakeDone(SoupWebsocketConnection* conn, GError* error);
  void connectSignal(const char* name, GCallback cb);
  void disconnectSignals();
  // Moves to closed once: emits `closed` and wakes close() callers.
  void finish();

  State state_ = State::opening;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<SoupMessage> handshake_;  // the upgrade request, for its refusal text
  GObjectPtr<SoupWebsocketConnection> conn_;
  std::vector<gulong> handlers_;
  std::vector<std::string> queued_;
  std::optional<int> closeCode_;
  std::optional<std::string> closeReason_;
  Completer<void> done_;
  Stream<WebSocketFrame> frames_;
  Stream<WebSocketError> errors_;
  Stream<Unit> closed_;
};

}  // namespace vx
