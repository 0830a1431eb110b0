// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/ice_servers.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "base/base64.h"

namespace vx::server {

// Builds the "ice" object a device receives, in one of two modes chosen by whether a secret is
// set: the stored object as it is, or a list rebuilt on every call with credentials that expire.
IceServers::IceServers(Json staticIce) : static_(std::move(staticIce)) {}

IceServers::IceServers(std::vector<IceServerEntry> entries, std::string turnSecret, std::chrono::seconds ttl)
    : entries_(std::move(entries)), secret_(std::move(turnSecret)), ttl_(ttl) {}

std::string IceServers::credentialFor(const std::string& secret, const std::string& user) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(user.data()), user.size(), mac, &len))
    throw std::runtime_error("HMAC-SHA1 failed");
  return base64::encode(std::span<const std::uint8_t>(mac, len));
}

Json IceServers::forDevice(const std::string& vxId, std::int64_t nowMillis) const {
  // Without a secret there is nothing to compute, and renewAtMillis() likewise returns none.
  if (secret_.empty()) return static_;
  // Whole seconds: issued at 5,500 ms with a ttl of 3,600 s, the user name starts with "3605:".
  const std::int64_t expiry = nowMillis / 1000 + ttl_.count();
  const std::string user = std::to_string(expiry) + ":" + vxId;
  Json list = Json::array();
  for (const auto& e : entries_) {
    // rfind from position 0 tests the prefix only. STUN entries and entries with their own user
    // name pass through unchanged.
    const bool isTurn = e.url.rfind("turn:", 0) == 0 || e.url.rfind("turns:", 0) == 0;
    if (isTurn && e.username.empty()) {
      list.push_back(IceServerEntry{e.url, user, credentialFor(secret_, user)}.toJson());
    } else {
      list.push_back(e.toJson());
    }
  }
  Json ice = Json::object();
  ice["iceServers"] = std::move(list);
  return ice;
}

std::optional<std::int64_t> IceServers::renewAtMillis(std::int64_t issuedMillis) const {
  if (secret_.empty()) return std::nullopt;
  const std::int64_t ttlMillis = ttl_.count() * 1000;
  // With a ttl of 3,600 s this is 2,700,000 ms after issue.
  return issuedMillis + ttlMillis - ttlMillis / 4;
}

}  // namespace vx::server
