// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/account_device_trust.h"

namespace vx::server {

DeviceTrust AccountDeviceTrust::trustOf(const std::string& vxId) {
  DeviceTrust t;
  const auto link = store_.findDeviceLink(vxId);
  if (!link) return t;
  const auto account = store_.findAccount(link->accountId);
  // A link whose account is missing counts as no link: the default answer is returned, without the
  // link's trusted mark.
  if (!account) return t;
  t.linked = true;
  t.accountId = link->accountId;
  t.markedTrusted = link->trusted;
  t.accountHasTotp = account->totpEnabled;
  return t;
}

std::vector<std::string> AccountDeviceTrust::accountCircle(const std::string& vxId) {
  std::vector<std::string> ids;
  const auto link = store_.findDeviceLink(vxId);
  if (!link) return ids;
  for (const auto& device : store_.deviceLinks(link->accountId)) ids.push_back(device.vxId);
  // Only the IDs: a full address book costs a fraction of reading its contacts.
  for (auto& id : store_.contactDeviceIds(link->accountId)) ids.push_back(std::move(id));
  return ids;
}

}  // namespace vx::server
