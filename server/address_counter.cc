// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/address_counter.h"

namespace vx::server {

bool AddressCounter::tryAdd(const std::string& key) {
  std::size_t& n = counts_[key];
  if (n >= limit_) return false;
  ++n;
  return true;
}

void AddressCounter::remove(const std::string& key) {
  auto it = counts_.find(key);
  if (it == counts_.end()) return;
  // Erasing at zero stops the map from growing with keys no longer in use.
  if (--it->second == 0) counts_.erase(it);
}

std::size_t AddressCounter::count(const std::string& key) const {
  auto it = counts_.find(key);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace vx::server
