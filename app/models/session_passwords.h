// SPDX-License-Identifier: GPL-3.0-or-later
// SessionPasswords: the six-character one-time session password. An
// installation's native core library may make it; otherwise (no library, no
// generator, or it made none) six characters are drawn uniformly from an
// alphabet without the look-alikes l, o, I, O, 0 and 1. Stateless; main
// thread when a native generator is installed, otherwise any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class NativeIdentity;
class RandomSource;

class SessionPasswords {
 public:
  static constexpr std::string_view kAlphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  static constexpr std::size_t kLength = 6;

  // A new password from the installed native generator, else the built-in rule.
  static std::string generate();
  // Same with the native generator (nullptr: none) and random source given.
  static std::string generate(NativeIdentity* native, RandomSource& random);
};

}  // namespace vx
