// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/beast_peer.h"

namespace vx::server {

// Passes frames between a link it does not own and the event handlers. closing_ is set once, by
// whichever side closes first, and from then on sends, further closes and deliveries do nothing.
BeastPeer::BeastPeer(std::weak_ptr<WsLink> link, std::string remoteAddress)
    : link_(std::move(link)), remote_(std::move(remoteAddress)) {}

BeastPeer::~BeastPeer() {
  // Forgotten without a close (the server is going away).
  if (!closing_) {
    if (auto link = link_.lock()) link->close(close_code::kGoingAway, "server shutting down");
  }
}

void BeastPeer::send(const std::string& text) {
  if (closing_) return;
  if (auto link = link_.lock()) link->sendText(text);
}

void BeastPeer::close(int code, const std::string& reason) {
  if (closing_) return;
  closing_ = true;
  events_ = {};
  if (auto link = link_.lock()) link->close(code, reason);
}

void BeastPeer::deliverText(std::string_view text) {
  if (!closing_ && events_.text) events_.text(text);
}

void BeastPeer::deliverBinary() {
  if (!closing_ && events_.binary) events_.binary();
}

void BeastPeer::deliverClosed(int code, const std::string& why) {
  if (closing_) return;
  closing_ = true;
  // The handlers are moved to a local and closing_ is already set, so the callback may drop this
  // peer or call close() on it without disturbing the running handler.
  auto events = std::move(events_);
  if (events.closed) events.closed(code, why);
}

}  // namespace vx::server
