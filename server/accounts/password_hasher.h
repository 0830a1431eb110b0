// SPDX-License-Identifier: GPL-3.0-or-later
// PasswordHasher: account passwords as libsodium's Argon2id strings
// (crypto_pwhash_str), which carry their own salt and cost parameters, so a
// later change of cost still verifies older hashes. The cost is a setting
// (tests use the minimum). Hashing runs on the calling thread and takes tens
// of milliseconds at the interactive cost. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::server {

struct PasswordCost {
  unsigned long long opsLimit;
  std::size_t memLimit;

  static PasswordCost interactive();  // libsodium's interactive limits (64 MiB)
  static PasswordCost minimum();      // for tests only
};

class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost);

  // Throws std::runtime_error when hashing fails (out of memory).
  std::string hash(std::string_view password) const;
  bool verify(const std::string& hash, std::string_view password) const;
  // Spends the time of one verification without a stored hash, so that an
  // unknown e-mail answers as slowly as a wrong password.
  void verifyNothing(std::string_view password) const;

 private:
  PasswordCost cost_;
  std::string decoy_;  // hash of a random text, made once
};

}  // namespace vx::server
