#include "server/accounts/account_device_trust.h"

namespace vx::server {

DeviceTrust AccountDeviceTrust::trustOf(const std::string& vxId) {
  DeviceTrust t;
  const auto link = store_.findDeviceLink(vxId);
  if (!link) return t;
  const auto account = store_.findAccount(link->accountId);
  if (!account) return t;
  t.linked = true;
  t.accountId = link->accountId;
  t.markedTrusted = link->trusted;
  t.accountHasTotp = account->totpEnabled;
  return t;
}

}  // namespace vx::server
