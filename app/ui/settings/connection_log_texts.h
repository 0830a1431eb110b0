// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the connection log: the name of each event and the reading
// of what it carries (a proof kind, granted rights, a refusal or end reason),
// in the user's language. Internal codes are never shown: one this
// application does not know (a peer may send any reason) reads as nothing.
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/models/connection_log_entry.h"

namespace vx {

class L10n;

std::string logEventText(const L10n& l10n, std::string_view event);
// The detail of the entry as words: the requester's name for a request, the
// proof for an automatic acceptance, the rights for an acceptance, the
// reason for a refusal, an end or a failure.
std::string logDetailText(const L10n& l10n, const ConnectionLogEntry& entry);

}  // namespace vx
