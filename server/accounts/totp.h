// SPDX-License-Identifier: GPL-3.0-or-later
// Totp: time-based one-time codes (RFC 6238: HMAC-SHA-1, 30-second steps,
// 6 digits) through liboath. Verification accepts the current step and one
// step either side (clock drift) and names the step that matched, so that
// the caller can refuse a code whose step was already used. Stateless; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::server {

class Totp {
 public:
  static constexpr int kStepSeconds = 30;
  static constexpr int kDigits = 6;

  // A new 160-bit secret as Base32 text (32 characters, no padding).
  static std::string generateSecret();
  // The step (Unix seconds / 30) whose code equals `code` among the steps of
  // now - 30 s, now and now + 30 s; none when the code is not six digits, the
  // secret is not Base32, or nothing matches.
  static std::optional<std::int64_t> matchStep(const std::string& secretBase32, std::string_view code,
                                               std::int64_t nowSeconds);
  // The code of the step holding nowSeconds ("" for a secret that is not
  // Base32). For tests and tools.
  static std::string codeAt(const std::string& secretBase32, std::int64_t nowSeconds);
  // otpauth://totp/Vexel:<email>?secret=<secret>&issuer=Vexel, the e-mail
  // percent-encoded, for authenticator apps.
  static std::string otpauthUrl(const std::string& email, const std::string& secretBase32);
};

}  // namespace vx::server
