// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON messages the session engine writes on its "stats" channel (the
// control channel's messages are built in control/control_messages). Built
// in plain functions: braced JSON literals inside coroutines miscompile on
// GCC 12. Stateless; any thread.
#pragma once

#include "base/json.h"
#include "protocol/stats/session_stats.h"

namespace vx::session_messages {

// What the host measured, for the "stats" channel: fps, kbps, w, h.
Json stats(const SessionStats& s);

}  // namespace vx::session_messages
