// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/account/session_record.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Writes finished sessions as JSON, reads them back, and makes the copy meant for the account
// service. Direction is stored as a short word and the start time as UTC, and both are turned back
// into the in-memory form on reading.
std::string_view directionStoredName(SessionDirection d) { return d == SessionDirection::incoming ? "in" : "out"; }

Json SessionRecord::toJson() const {
  Json j = Json::object();
  j["id"] = validUtf8(id);
  j["remote_vx_id"] = validUtf8(remoteVxId);
  j["remote_name"] = validUtf8(remoteName);
  j["direction"] = directionStoredName(direction);
  j["started_at"] = startedAt.toUtc().toIso8601();
  j["duration_s"] = durationS;
  j["transport"] = toName(transport);
  // The file list depends on this flag: a record with recorded false and two paths writes neither
  // key, so those paths do not survive a round trip.
  if (recorded) {
    j["recorded"] = true;
    if (!recordingFiles.empty()) {
      Json files = Json::array();
      for (const auto& f : recordingFiles) files.push_back(validUtf8(f));
      j["recording_files"] = std::move(files);
    }
  }
  return j;
}

SessionRecord SessionRecord::fromJson(const Json& json) {
  requireObject(json, "session record");
  SessionRecord r;
  r.id = readIdText(json, "id");
  r.remoteVxId = readString(json, "remote_vx_id");
  r.remoteName = readString(json, "remote_name");
  r.direction = readString(json, "direction") == "in" ? SessionDirection::incoming : SessionDirection::outgoing;
  r.startedAt = readDateTime(json, "started_at").value_or(DateTime::now()).toLocal();
  r.durationS = readInt(json, "duration_s", 0);
  r.transport = transportFromName(readString(json, "transport", "unknown"));
  r.recorded = readBool(json, "recorded", false);
  r.recordingFiles = readStringList(json, "recording_files");
  return r;
}

SessionRecord SessionRecord::forAccount() const {
  // Working on a copy keeps the paths in the caller's record; the recorded flag stays set in both.
  SessionRecord r = *this;
  r.recordingFiles.clear();
  return r;
}

}  // namespace vx
