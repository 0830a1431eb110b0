// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectionLogEntry: one line of the local connection log, written by the
// access policy and the session history and shown in the settings. A plain
// immutable-by-convention value; any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/date_time.h"
#include "base/json.h"

namespace vx {

struct ConnectionLogEntry {
  DateTime at;
  // One of the LogEvent names below.
  std::string event;
  // The peer's device ID.
  std::string remote;
  // What the event carries (requester name, proof kind, rights, reason).
  std::string detail;

  // Keys in order: at (local date-time text), event, remote, detail.
  Json toJson() const;
  // Absent or null keys take the defaults ("at": the time of reading, also
  // when unparsable); a wrongly typed value throws JsonDecodeError.
  static ConnectionLogEntry fromJson(const Json& json);

  friend bool operator==(const ConnectionLogEntry&, const ConnectionLogEntry&) = default;
};

// The events this application writes to the connection log.
namespace log_event {
// A request waits for the user's decision; detail: the requester's name.
inline constexpr std::string_view request = "request";
// Accepted without asking; detail: the declared proof kind.
inline constexpr std::string_view autoAccepted = "auto_accepted";
// A hosted session started; detail: granted rights joined by ",".
inline constexpr std::string_view accepted = "accepted";
inline constexpr std::string_view declined = "declined";
inline constexpr std::string_view expired = "expired";
// Refused by policy; detail: the refusal cause.
inline constexpr std::string_view refused = "refused";
// A session ended or failed; detail: the reason or "".
inline constexpr std::string_view ended = "ended";
inline constexpr std::string_view failed = "failed";
}  // namespace log_event

}  // namespace vx
