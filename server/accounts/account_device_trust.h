// SPDX-License-Identifier: GPL-3.0-or-later
// AccountDeviceTrust: the account store seen from the signaling service
// (DeviceTrustSource): a device's link, its trusted mark and its account's
// two-factor state. Main thread only.
#pragma once

#include "server/accounts/account_store.h"
#include "server/device_trust_source.h"

namespace vx::server {

class AccountDeviceTrust : public DeviceTrustSource {
 public:
  // store must outlive this object.
  explicit AccountDeviceTrust(AccountStore& store) : store_(store) {}

  DeviceTrust trustOf(const std::string& vxId) override;
  std::vector<std::string> accountCircle(const std::string& vxId) override;

 private:
  AccountStore& store_;
};

}  // namespace vx::server
