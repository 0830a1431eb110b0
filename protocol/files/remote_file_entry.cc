// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/files/remote_file_entry.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Converts a directory-listing entry to and from JSON. Reading fills a default entry key by key,
// and a name with invalid UTF-8 does not survive a round trip, since writing replaces the bad
// bytes.
Json RemoteFileEntry::toJson() const {
  Json j = Json::object();
  j["name"] = validUtf8(name);
  j["dir"] = dir;
  j["size"] = size;
  j["mtime"] = localDateTimeJson(mtime);
  return j;
}

RemoteFileEntry RemoteFileEntry::fromJson(const Json& json) {
  requireObject(json, "file entry");
  RemoteFileEntry e;
  e.name = readString(json, "name");
  e.dir = readBool(json, "dir", false);
  e.size = readInt(json, "size", 0);
  e.mtime = readDateTime(json, "mtime");
  return e;
}

}  // namespace vx
