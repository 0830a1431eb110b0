// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/stats/session_messages.h"

namespace vx::session_messages {

Json stats(const SessionStats& s) { return Json{{"fps", s.fps}, {"kbps", s.kbps}, {"w", s.width}, {"h", s.height}}; }

}  // namespace vx::session_messages
