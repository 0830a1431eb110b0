// SPDX-License-Identifier: GPL-3.0-or-later
// FakeDeviceTrustSource: account links and trust set by the test per device
// ID (unknown IDs are unlinked); counts the lookups. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/device_trust_source.h"

namespace vx::test {

class FakeDeviceTrustSource : public server::DeviceTrustSource {
 public:
  server::DeviceTrust trustOf(const std::string& vxId) override;
  // The devices linked to the same account and that account's contacts.
  std::vector<std::string> accountCircle(const std::string& vxId) override;

  void set(const std::string& vxId, server::DeviceTrust trust) { trust_[vxId] = std::move(trust); }
  // Linked to accountId, marked trusted or not, the account with or without
  // two-factor codes.
  void link(const std::string& vxId, const std::string& accountId, bool marked = true, bool totp = true) {
    set(vxId, server::DeviceTrust{true, accountId, marked, totp});
  }
  void unlink(const std::string& vxId) { trust_.erase(vxId); }
  void addContact(const std::string& accountId, const std::string& vxId) { contacts_[accountId].push_back(vxId); }
  int lookups() const { return lookups_; }

 private:
  std::map<std::string, server::DeviceTrust> trust_;
  std::map<std::string, std::vector<std::string>> contacts_;  // by account
  int lookups_ = 0;
};

}  // namespace vx::test
