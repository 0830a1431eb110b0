// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_device_trust_source.h"

namespace vx::test {

// Answers from a map of trust by device ID, and builds an account's circle from that map plus the
// contacts. Only trustOf() adds to the lookup count.
server::DeviceTrust FakeDeviceTrustSource::trustOf(const std::string& vxId) {
  ++lookups_;
  auto it = trust_.find(vxId);
  return it == trust_.end() ? server::DeviceTrust{} : it->second;
}

std::vector<std::string> FakeDeviceTrustSource::accountCircle(const std::string& vxId) {
  std::vector<std::string> ids;
  auto own = trust_.find(vxId);
  if (own == trust_.end() || !own->second.linked) return ids;
  // vxId matches its own account, so it is in the result too; linked devices come in ID order,
  // ahead of the contacts.
  for (const auto& [id, t] : trust_)
    if (t.linked && t.accountId == own->second.accountId) ids.push_back(id);
  if (auto c = contacts_.find(own->second.accountId); c != contacts_.end())
    ids.insert(ids.end(), c->second.begin(), c->second.end());
  return ids;
}

}  // namespace vx::test
