// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingWire: what this service adds to the protocol's records when it
// writes frames. Every message it sends or reads is the shared record of
// protocol/signaling (the same the devices use); only three things are the
// service's own: the trust keys it puts in "registered", the relay of a
// device's frame with the sender's keys kept, and the wire's time format.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx::server {

class SignalingWire {
 public:
  // "registered": the record's keys ("expires_at" only when the token
  // expires, which this service's tokens do not), then "linked", "trusted"
  // and "trusted_reason".
  static std::string registered(const RegisteredMessage& m);
  // A device's frame as relayed to the other device: "t" first, then the
  // sender's keys in their order, so that keys this service does not know
  // still reach the peer. The caller has checked the frame with its record.
  static std::string relay(const Json& frame, std::string_view type);
  // ISO-8601 UTC with milliseconds: "2026-01-01T00:00:00.000Z".
  static std::string isoTime(std::int64_t unixMillis);
};

}  // namespace vx::server
