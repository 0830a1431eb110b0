// DeviceTrustSource: what the signaling service asks the account side about
// a device: whether it is linked to an account, which one, whether that
// account marked it trusted and whether the account signs in with
// two-factor codes. An interface so that signaling does not depend on how
// accounts are stored. Main thread only.
#pragma once

#include <string>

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
};

}  // namespace vx::server
