// SPDX-License-Identifier: GPL-3.0-or-later
// hubEvents: the events of one WebSocket, routed to the signaling hub under
// the connection id it gave the socket; every network core wires its peers
// with it. Events stop reaching the hub once `alive` reports dead (the core
// is going away). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "base/lifetime.h"
#include "server/signaling_hub.h"

namespace vx::server {

// Events: a struct with `text(std::string_view)`, `binary()` and
// `closed(int, const std::string&)` function members.
template <class Events>
Events hubEvents(SignalingHub& hub, ConnId id, WeakToken alive) {
  SignalingHub* h = &hub;
  Events events;
  events.text = [alive, h, id](std::string_view text) {
    if (alive.alive()) h->receiveText(id, text);
  };
  events.binary = [alive, h, id] {
    if (alive.alive()) h->receiveBinary(id);
  };
  events.closed = [alive, h, id](int code, const std::string& why) {
    if (alive.alive()) h->closed(id, code, why);
  };
  return events;
}

}  // namespace vx::server
