// SPDX-License-Identifier: GPL-3.0-or-later
// RemoteFileEntry: one entry of a directory listing sent over the files
// channel. A plain immutable-by-convention value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/date_time.h"
#include "base/json.h"

namespace vx {

struct RemoteFileEntry {
  std::string name;
  // True for a directory.
  bool dir = false;
  // Bytes.
  std::int64_t size = 0;
  std::optional<DateTime> mtime;

  // Keys in order: name, dir, size, mtime (local date-time text or null).
  // A name that is not valid UTF-8 is written with U+FFFD in place of the
  // invalid bytes.
  Json toJson() const;
  // Absent or null keys take the defaults; an unparsable mtime is absent; a
  // wrongly typed value throws JsonDecodeError.
  static RemoteFileEntry fromJson(const Json& json);

  friend bool operator==(const RemoteFileEntry&, const RemoteFileEntry&) = default;
};

}  // namespace vx
