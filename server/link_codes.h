// SPDX-License-Identifier: GPL-3.0-or-later
// LinkCodes: one-time codes that let a peer link this device to its account
// without ever learning the device's permanent signaling token. A device in
// a session asks the signaling service for a code, hands it to the peer over
// the encrypted control channel, and the peer's account service accepts the
// code once, within kLifetime, where it accepts a device token. Only the
// SHA-256 of a code is kept. At most kPerDevice live codes per device (the
// oldest make room) and kTotal in all. Kept in memory: a restart voids the
// codes, which only means asking again. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vx::server {

class LinkCodes {
 public:
  static constexpr std::int64_t kLifetimeMillis = 10 * 60 * 1000;
  static constexpr std::size_t kPerDevice = 4;
  static constexpr std::size_t kTotal = 100000;

  // A fresh code for vxId, valid kLifetimeMillis from nowMillis.
  std::string issue(const std::string& vxId, std::int64_t nowMillis);
  // The device a live code was issued for; the code is used up either way.
  std::optional<std::string> redeem(const std::string& code, std::int64_t nowMillis);

  std::size_t size() const { return codes_.size(); }

 private:
  struct Entry {
    std::string vxId;
    std::int64_t issuedAtMillis = 0;
  };
  void forgetExpired(std::int64_t nowMillis);
  void dropOldest(const std::string* ofDevice);

  std::unordered_map<std::string, Entry> codes_;  // by SHA-256 of the code
};

}  // namespace vx::server
