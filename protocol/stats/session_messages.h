// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON messages the session engine writes on its "stats" channel (the
// control channel's messages are built in control/control_messages). Built
// in plain functions: braced JSON literals inside coroutines miscompile on
// GCC 12. Stateless; any thread.
#pragma once

#include <optional>

#include "base/json.h"
#include "protocol/stats/session_stats.h"

namespace vx::session_messages {

// What the host measured, for the "stats" channel: fps, kbps, w, h, and rtt
// (the round trip of the path in milliseconds, from the client's RTCP
// reports; 0 while unknown).
Json stats(const SessionStats& s);

// The round trip a stats message carries, when it is a plausible one (1 ms
// to one minute); nothing for anything else the peer sent.
std::optional<int> roundTripOf(const Json& message);

}  // namespace vx::session_messages
