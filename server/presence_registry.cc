// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/presence_registry.h"

namespace vx::server {

std::vector<std::string> PresenceRegistry::subscribe(ConnId conn, const std::vector<std::string>& ids) {
  remove(conn);
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const auto& id : ids) {
    if (!seen.insert(id).second) continue;
    kept.push_back(id);
    watchers_[id].insert(conn);
  }
  // An empty list leaves no entry, so subscribing to nothing equals removing.
  if (!kept.empty()) watching_[conn] = kept;
  return kept;
}

void PresenceRegistry::remove(ConnId conn) {
  auto it = watching_.find(conn);
  if (it == watching_.end()) return;
  for (const auto& id : it->second) {
    auto w = watchers_.find(id);
    if (w == watchers_.end()) continue;
    w->second.erase(conn);
    // Without this, IDs nobody watches would pile up.
    if (w->second.empty()) watchers_.erase(w);
  }
  watching_.erase(it);
}

std::vector<ConnId> PresenceRegistry::watchersOf(const std::string& vxId) const {
  auto it = watchers_.find(vxId);
  if (it == watchers_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

std::size_t PresenceRegistry::watchedCount(ConnId conn) const {
  auto it = watching_.find(conn);
  return it == watching_.end() ? 0 : it->second.size();
}

}  // namespace vx::server
