// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/connection_log_entry.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Stores a log entry as local-time text plus three strings, and reads it back under the same keys.
Json ConnectionLogEntry::toJson() const {
  Json j = Json::object();
  j["at"] = at.toLocal().toIso8601();
  j["event"] = validUtf8(event);
  j["remote"] = validUtf8(remote);
  j["detail"] = validUtf8(detail);
  return j;
}

ConnectionLogEntry ConnectionLogEntry::fromJson(const Json& json) {
  requireObject(json, "connection log entry");
  ConnectionLogEntry e;
  // The substitute time is taken anew on each read, so one stored entry can yield different times.
  e.at = readDateTime(json, "at").value_or(DateTime::now());
  e.event = readString(json, "event");
  e.remote = readString(json, "remote");
  e.detail = readString(json, "detail");
  return e;
}

}  // namespace vx
