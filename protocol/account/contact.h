// SPDX-License-Identifier: GPL-3.0-or-later
// Contact: one address-book entry, stored as a list and exchanged with the
// account service. Presence (online, lastSeen) lives in memory only and is
// neither written nor read. A plain value: holders treat it as immutable and
// build modified copies with copyWith, which copies the presence fields too.
// Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/json.h"

namespace vx {

struct Contact {
  // Server identifier; a local entry that never reached the server gets a
  // random UUID when saved.
  std::string id;
  // The contact's nine-digit device ID.
  std::string vxId;
  std::string name;
  std::vector<std::string> tags;
  // Its "trusted" requests start without asking.
  bool trusted = false;
  // Presence, memory only.
  bool online = false;
  std::optional<DateTime> lastSeen;
  // When the last session with this device became connected.
  std::optional<DateTime> lastConnected;
  // Platform name as the server reports it.
  std::optional<std::string> platform;

  // Up to two upper-case letters for an avatar: the first characters of the
  // first two pieces of the name split on white space and commas; one piece
  // gives one letter, none gives "?" ("north office" -> "NO").
  std::string initials() const;

  // Keys in order: id, vx_id, name, tags, trusted, last_connected (local
  // date-time text or null), platform (text or null).
  Json toJson() const;
  // Absent or null keys take the defaults; "id" accepts any scalar; a
  // wrongly typed value throws JsonDecodeError; unparsable dates are absent.
  static Contact fromJson(const Json& json);

  // A copy with the changes `edit` makes to it.
  template <class Edit>
  Contact copyWith(Edit&& edit) const {
    Contact copy = *this;
    edit(copy);
    return copy;
  }

  friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace vx
