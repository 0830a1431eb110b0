// SPDX-License-Identifier: GPL-3.0-or-later
// IceServers: the "ice" object each device gets in "registered". Static
// entries go out as configured. With a TURN secret, the TURN entries given
// without a user get time-limited credentials per device, the shared-secret
// scheme that coturn checks with use-auth-secret: user "EXPIRY:VXID" (Unix
// seconds), password Base64(HMAC-SHA1(secret, user)). A relay that knows the
// secret accepts them until EXPIRY; nobody can stretch or reuse them for
// another device name, and the secret itself never leaves the server.
// Plain value; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "server/server_config.h"

namespace vx::server {

class IceServers {
 public:
  // Everyone gets the same object (no TURN secret).
  IceServers(Json staticIce);  // NOLINT: implicit, a fixed object is the common case
  IceServers(std::vector<IceServerEntry> entries, std::string turnSecret, std::chrono::seconds ttl);

  // The "ice" object for vxId, issued at nowMillis.
  Json forDevice(const std::string& vxId, std::int64_t nowMillis) const;
  // When credentials issued at issuedMillis should be replaced: a quarter of
  // their lifetime before they expire. None when nothing expires.
  std::optional<std::int64_t> renewAtMillis(std::int64_t issuedMillis) const;

  // The password for a time-limited user name: Base64(HMAC-SHA1(secret, user)).
  static std::string credentialFor(const std::string& secret, const std::string& user);

 private:
  Json static_;
  std::vector<IceServerEntry> entries_;
  std::string secret_;
  std::chrono::seconds ttl_{0};
};

}  // namespace vx::server
