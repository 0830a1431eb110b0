// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceTokens: the secret a device presents to get its ID back. A token is
// 256 random bits (Base64url text); only its SHA-256 is stored, which is
// enough for a value that cannot be guessed (no salt or slow hash needed).
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx::server {

class DeviceTokens {
 public:
  // A fresh token from the secure random source.
  static std::string generate();
  // Lower-case hexadecimal SHA-256 of the token's bytes.
  static std::string hash(std::string_view token);
};

}  // namespace vx::server
