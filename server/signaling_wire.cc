// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/signaling_wire.h"

#include "base/date_time.h"
#include "base/json_write.h"

namespace vx::server {

std::string SignalingWire::registered(const RegisteredMessage& m) {
  Json frame = SignalingMessage(m).toJson();
  if (!m.expiresAt) frame.erase("expires_at");
  // Written after the record's own keys, so these values win over any that toJson() gave them.
  frame["linked"] = m.linked;
  frame["trusted"] = m.trusted;
  frame["trusted_reason"] = validUtf8(m.trustedReason);
  return dumpJson(frame);
}

std::string SignalingWire::relay(const Json& frame, std::string_view type) {
  Json out = Json::object();
  out["t"] = type;
  for (auto it = frame.begin(); it != frame.end(); ++it) {
    // The sender's "t" is skipped so that it cannot override the type passed in:
    // {"t":"x","req":"r1"} relayed as "bye" becomes {"t":"bye","req":"r1"}.
    if (it.key() != "t") out[it.key()] = it.value();
  }
  return dumpJson(out);
}

std::string SignalingWire::isoTime(std::int64_t unixMillis) {
  return DateTime::fromMillis(unixMillis, true).toIso8601();
}

}  // namespace vx::server
