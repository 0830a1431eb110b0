// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/session_passwords.h"

#include "base/random_source.h"
#include "protocol/native_identity.h"

namespace vx {

// 24 small letters, 24 capitals and 8 digits.
static_assert(SessionPasswords::kAlphabet.size() == 56);

std::string SessionPasswords::generate() { return generate(NativeIdentity::current(), RandomSource::secure()); }

std::string SessionPasswords::generate(NativeIdentity* native, RandomSource& random) {
  if (native) {
    // Returned as made; kLength governs only the drawn password.
    if (auto made = native->generateSessionPassword(); made && !made->empty()) return *made;
  }
  std::string password;
  for (std::size_t i = 0; i < kLength; ++i)
    password.push_back(kAlphabet[random.uniformBelow(static_cast<std::uint32_t>(kAlphabet.size()))]);
  return password;
}

}  // namespace vx
