// SPDX-License-Identifier: GPL-3.0-or-later
// BeastPeer: a SignalingPeer whose socket lives on a network thread. The
// network core creates it when a WebSocket is accepted and delivers that
// socket's events to it on the main loop, in order; the peer forwards them
// to the hub until either side closes. send() and close() post to the
// socket. Main thread only, apart from construction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/net/ws_link.h"
#include "server/signaling_peer.h"

namespace vx::server {

class BeastPeer : public SignalingPeer {
 public:
  struct Events {
    std::function<void(std::string_view)> text;
    std::function<void()> binary;
    std::function<void(int code, const std::string& why)> closed;
  };

  BeastPeer(std::weak_ptr<WsLink> link, std::string remoteAddress);
  ~BeastPeer() override;

  void start(Events events) { events_ = std::move(events); }

  void send(const std::string& text) override;
  void close(int code, const std::string& reason) override;
  std::string remoteAddress() const override { return remote_; }

  // From the network core, on the main loop.
  void deliverText(std::string_view text);
  void deliverBinary();
  void deliverClosed(int code, const std::string& why);

 private:
  std::weak_ptr<WsLink> link_;
  std::string remote_;
  Events events_;
  bool closing_ = false;  // either side closed: no more events, no more frames
};

}  // namespace vx::server
