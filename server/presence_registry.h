// SPDX-License-Identifier: GPL-3.0-or-later
// PresenceRegistry: who watches whom. Each connection holds one list of
// watched device IDs (a new "presence_sub" replaces it); the reverse index
// answers "which connections care that this device came or went" without
// scanning every connection. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vx::server {

using ConnId = std::uint64_t;

class PresenceRegistry {
 public:
  // Replaces conn's watch list (duplicates are kept once, in first order).
  // Returns the list as kept.
  std::vector<std::string> subscribe(ConnId conn, const std::vector<std::string>& ids);
  // Drops everything conn watched (its socket closed).
  void remove(ConnId conn);
  // Connections watching vxId.
  std::vector<ConnId> watchersOf(const std::string& vxId) const;
  std::size_t watchedCount(ConnId conn) const;

 private:
  std::unordered_map<ConnId, std::vector<std::string>> watching_;
  std::unordered_map<std::string, std::unordered_set<ConnId>> watchers_;
};

}  // namespace vx::server
