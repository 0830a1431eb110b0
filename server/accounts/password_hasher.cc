// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

namespace vx::server {

// Wraps libsodium's password hashing: hash() makes a self-describing string with a fresh salt, and
// verify() reads salt and cost back from that string, so cost_ matters only for new hashes. The
// constructor hashes random bytes into a decoy, which verifyNothing() then checks at the cost of a
// current hash.
PasswordCost PasswordCost::interactive() {
  return PasswordCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::minimum() { return PasswordCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

PasswordHasher::PasswordHasher(PasswordCost cost) : cost_(cost) {
  // Must come before the random bytes and the first hash. A second initialisation returns 1, so
  // only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  char random[32];
  randombytes_buf(random, sizeof random);
  decoy_ = hash(std::string_view(random, sizeof random));
  sodium_memzero(random, sizeof random);
}

std::string PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing failed (out of memory)");
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, std::string_view password) const {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const { (void)verify(decoy_, password); }

}  // namespace vx::server
