// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/request_table.h"

#include "base/scheduler.h"

namespace vx::server {

// Keeps session requests in memory, each with its two parties and an expiry on the monotonic
// clock. add() starts a request with the pending lifetime, answered() moves it to the session
// lifetime or erases it, and touch() prolongs it. Expiry takes effect only in sweep().
RequestTable::RequestTable(std::chrono::milliseconds pendingLifetime, std::chrono::milliseconds sessionLifetime)
    : pendingMicros_(pendingLifetime.count() * 1000), sessionMicros_(sessionLifetime.count() * 1000) {}

bool RequestTable::add(const std::string& req, const std::string& clientId, const std::string& hostId) {
  auto [it, inserted] = entries_.try_emplace(req);
  Entry& e = it->second;
  // The same parties may repeat a request, which makes it pending again; other parties cannot take
  // over its id.
  if (!inserted && (e.clientId != clientId || e.hostId != hostId)) return false;
  e.clientId = clientId;
  e.hostId = hostId;
  e.accepted = false;
  e.expiresAtMicros = nowMonotonicMicros() + pendingMicros_;
  return true;
}

const RequestTable::Entry* RequestTable::find(const std::string& req) const {
  auto it = entries_.find(req);
  return it == entries_.end() ? nullptr : &it->second;
}

void RequestTable::answered(const std::string& req, bool accepted) {
  auto it = entries_.find(req);
  if (it == entries_.end()) return;
  if (!accepted) {
    entries_.erase(it);
    return;
  }
  it->second.accepted = true;
  it->second.expiresAtMicros = nowMonotonicMicros() + sessionMicros_;
}

void RequestTable::touch(const std::string& req) {
  auto it = entries_.find(req);
  // Only accepted requests are prolonged, so traffic cannot keep an unanswered one alive.
  if (it != entries_.end() && it->second.accepted) it->second.expiresAtMicros = nowMonotonicMicros() + sessionMicros_;
}

void RequestTable::remove(const std::string& req) { entries_.erase(req); }

std::size_t RequestTable::sweep() {
  const std::int64_t now = nowMonotonicMicros();
  // Returns how many entries were removed.
  return std::erase_if(entries_, [now](const auto& kv) { return kv.second.expiresAtMicros <= now; });
}

}  // namespace vx::server
