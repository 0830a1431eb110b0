// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceTrustSource: what the signaling service asks the account side about
// a device: whether it is linked to an account, which one, whether that
// account marked it trusted and whether the account signs in with
// two-factor codes; and which devices its account lets it watch. An interface
// so that signaling does not depend on how accounts are stored. Main thread
// only.
#pragma once

#include <string>
#include <vector>

namespace vx::server {

struct DeviceTrust {
  bool linked = false;
  std::string accountId;
  bool markedTrusted = false;
  bool accountHasTotp = false;
};

class DeviceTrustSource {
 public:
  virtual ~DeviceTrustSource() = default;
  // Throws StoreError when the storage fails.
  virtual DeviceTrust trustOf(const std::string& vxId) = 0;
  // The devices whose presence vxId may watch because of its account: every
  // device linked to that account and every device in its address book.
  // Empty for a device in no account. Throws StoreError.
  virtual std::vector<std::string> accountCircle(const std::string& vxId) = 0;
};

}  // namespace vx::server
