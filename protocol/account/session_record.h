// SPDX-License-Identifier: GPL-3.0-or-later
// SessionRecord: one finished session in the history, stored as a list and
// exchanged with the account service. A plain immutable-by-convention value;
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/json.h"
#include "protocol/enums.h"

namespace vx {

struct SessionRecord {
  // Random UUID given when the record is made.
  std::string id;
  std::string remoteVxId;
  // The peer's display name at that time.
  std::string remoteName;
  SessionDirection direction = SessionDirection::outgoing;
  // When the session became connected.
  DateTime startedAt;
  // Connected time in whole seconds.
  std::int64_t durationS = 0;
  Transport transport = Transport::unknown;
  // The audit trail of recording: outgoing, this device recorded the
  // session into these files; incoming, the peer said it recorded it.
  bool recorded = false;
  // Local paths only: never sent to the account service (forAccount()).
  std::vector<std::string> recordingFiles;

  // Keys in order: id, remote_vx_id, remote_name, direction ("in" or
  // "out"), started_at (UTC text ending in Z), duration_s, transport (name),
  // then, only for a recorded session, recorded (true) and recording_files
  // (only when there are some), so records without recording keep the form
  // older versions read and write.
  Json toJson() const;
  // Absent or null keys take the defaults; "direction" other than exactly
  // "in" reads as outgoing; an unknown transport reads as unknown;
  // "started_at" is read back as local time, and an absent or unparsable
  // one gives the time of reading; a wrongly typed value throws
  // JsonDecodeError.
  static SessionRecord fromJson(const Json& json);
  // The record as the account service gets it: without the local paths.
  SessionRecord forAccount() const;

  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

// The stored form of a direction inside session records: "in" or "out".
std::string_view directionStoredName(SessionDirection d);

}  // namespace vx
