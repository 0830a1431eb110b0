// SPDX-License-Identifier: GPL-3.0-or-later
// WebSocketPeer: a SignalingPeer over a libsoup server-side WebSocket. It
// keeps the connection (libsoup drops its own reference once the upgrade
// handler returns) and keeps itself alive until the socket has closed, so a
// close handshake the hub starts can finish after the hub forgot the peer.
// Frames larger than the limit make libsoup close the socket with 1009; the
// reason reaches the `closed` event. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/gobject_ptr.h"
#include "server/signaling_peer.h"

namespace vx::server {

class WebSocketPeer : public SignalingPeer, public std::enable_shared_from_this<WebSocketPeer> {
 public:
  struct Events {
    std::function<void(std::string_view)> text;
    std::function<void()> binary;
    std::function<void(int code, const std::string& why)> closed;
  };

  // Takes a new reference to conn; `live` counts peers not yet destroyed.
  static std::shared_ptr<WebSocketPeer> create(SoupWebsocketConnection* conn, std::string remoteAddress,
                                               std::uint64_t maxFrameBytes, std::shared_ptr<std::size_t> live);
  ~WebSocketPeer() override;

  // Connects the socket's signals; events arrive until the socket closes or
  // close() is called.
  void start(Events events);

  void send(const std::string& text) override;
  void close(int code, const std::string& reason) override;
  std::string remoteAddress() const override { return remote_; }

 private:
  WebSocketPeer(SoupWebsocketConnection* conn, std::string remoteAddress, std::shared_ptr<std::size_t> live);
  static void onMessage(SoupWebsocketConnection* conn, gint type, GBytes* message, gpointer data);
  static void onError(SoupWebsocketConnection* conn, GError* error, gpointer data);
  static void onClosed(SoupWebsocketConnection* conn, gpointer data);
  void disconnectSignals();

  GObjectPtr<SoupWebsocketConnection> conn_;
  std::string remote_;
  Events events_;
  std::string lastError_;
  bool closing_ = false;  // close() was called: no more events
  std::shared_ptr<WebSocketPeer> selfUntilClosed_;
  std::shared_ptr<std::size_t> live_;
  // Handed to libsoup as signal data: a weak reference, freed with the
  // handlers.
  struct Link {
    std::weak_ptr<WebSocketPeer> peer;
  };
  Link* link_ = nullptr;
};

}  // namespace vx::server
