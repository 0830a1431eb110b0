// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/link_codes.h"

#include "server/device_tokens.h"

namespace vx::server {

// Keeps one-time codes in a map keyed by their hash, so redeem() hashes what it is given and looks
// that up. issue() clears expired entries first, since dead codes would otherwise count against
// both limits and push out live ones.
std::string LinkCodes::issue(const std::string& vxId, std::int64_t nowMillis) {
  forgetExpired(nowMillis);
  std::size_t own = 0;
  for (const auto& [hash, entry] : codes_) own += entry.vxId == vxId ? 1 : 0;
  if (own >= kPerDevice) dropOldest(&vxId);
  if (codes_.size() >= kTotal) dropOldest(nullptr);
  std::string code = DeviceTokens::generate();
  codes_[DeviceTokens::hash(code)] = Entry{vxId, nowMillis};
  return code;
}

std::optional<std::string> LinkCodes::redeem(const std::string& code, std::int64_t nowMillis) {
  auto it = codes_.find(DeviceTokens::hash(code));
  if (it == codes_.end()) return std::nullopt;
  Entry entry = std::move(it->second);
  // Erased before the age check, so a code presented too late is gone as well. At exactly 600,000
  // ms it counts as expired.
  codes_.erase(it);
  if (nowMillis - entry.issuedAtMillis >= kLifetimeMillis) return std::nullopt;
  return entry.vxId;
}

void LinkCodes::forgetExpired(std::int64_t nowMillis) {
  std::erase_if(codes_, [&](const auto& c) { return nowMillis - c.second.issuedAtMillis >= kLifetimeMillis; });
}

// A null ofDevice searches the codes of every device.
void LinkCodes::dropOldest(const std::string* ofDevice) {
  auto oldest = codes_.end();
  for (auto it = codes_.begin(); it != codes_.end(); ++it) {
    if (ofDevice && it->second.vxId != *ofDevice) continue;
    if (oldest == codes_.end() || it->second.issuedAtMillis < oldest->second.issuedAtMillis) oldest = it;
  }
  if (oldest != codes_.end()) codes_.erase(oldest);
}

}  // namespace vx::server
