// SPDX-License-Identifier: GPL-3.0-or-later
// NotifyChannel: the hook for desktop notifications about incoming requests.
// This desktop build shows none: both operations complete at once and do
// nothing; the request dialog and the tray carry the information instead.
// One per program. Main thread only.
#pragma once

#include <string>

#include "base/task.h"

namespace vx {

class NotifyChannel {
 public:
  // name: the requester's display name (or grouped identifier when it has
  // none); id: the grouped identifier.
  Task<void> showIncoming(std::string name, std::string id);
  Task<void> cancelIncoming();
};

}  // namespace vx
