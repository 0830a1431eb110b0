// SPDX-License-Identifier: GPL-3.0-or-later
// WsTestClient: a bare libsoup WebSocket client for tests of the signaling
// service. It speaks raw JSON text frames (no protocol logic of its own), so
// tests see exactly what the server writes and can send what no well-behaved
// client would. Waits drive the real GLib main loop with a generous limit.
// Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/json.h"

namespace vx::test {

class WsTestClient {
 public:
  using ms = std::chrono::milliseconds;

  WsTestClient();
  ~WsTestClient();
  WsTestClient(const WsTestClient&) = delete;
  WsTestClient& operator=(const WsTestClient&) = delete;

  // Opens url ("ws://..." or "wss://..."); for wss, trustedCertPem (PEM
  // text) is the one certificate accepted besides the system's. False when
  // the socket is not open within limit (error() says why).
  bool connect(const std::string& url, ms limit = ms(5000), const std::string& trustedCertPem = {});
  bool isOpen() const;

  void sendText(const std::string& text);
  void send(const Json& frame) { sendText(frame.dump()); }
  void sendBinary(const std::string& bytes);

  // The next received frame, parsed; none when nothing comes within limit.
  std::optional<Json> next(ms limit = ms(5000));
  // The first received frame whose "t" is type; frames of other types stay
  // queued for later calls.
  std::optional<Json> nextOf(const std::string& type, ms limit = ms(5000));
  std::size_t queued() const { return frames_.size(); }

  // Waits until the server closed the socket; the close code it sent.
  std::optional<int> waitClosed(ms limit = ms(5000));
  void close();

  // Sends "ping" and waits for its "pong": every frame the server wrote to
  // this socket before the pong is queued when this returns.
  bool roundTrip(ms limit = ms(5000));

  const std::string& error() const { return error_; }

 private:
  static void onConnected(GObject* source, GAsyncResult* result, gpointer data);
  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data);
  static void onClosed(SoupWebsocketConnection* conn, gpointer data);
  static gboolean onAcceptCertificate(SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags, gpointer data);

  struct Alive {
    WsTestClient* self;
  };
  Alive* alive_;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<SoupWebsocketConnection> conn_;
  GObjectPtr<GTlsCertificate> trusted_;
  std::deque<std::string> frames_;
  bool connecting_ = false;
  bool closed_ = false;
  int closeCode_ = 0;
  std::string error_;
};

}  // namespace vx::test
