// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/net_shared.h"

#include <vector>

namespace vx::server {

// Keeps a locked registry of weak references, so being listed does not keep a session alive.
void NetShared::track(void* key, std::weak_ptr<NetSessionHandle> session) {
  std::lock_guard lock(mutex_);
  sessions_[key] = std::move(session);
}

void NetShared::untrack(void* key) {
  std::lock_guard lock(mutex_);
  sessions_.erase(key);
}

void NetShared::shutdownSessions() {
  // Declared outside the lock: releasing a last reference runs the session's destructor, whose
  // untrack() takes the same mutex.
  std::vector<std::shared_ptr<NetSessionHandle>> live;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, weak] : sessions_)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->shutdownNow();
}

}  // namespace vx::server
