// SPDX-License-Identifier: GPL-3.0-or-later
// VxIds: the nine-digit device ID. The first digit is 1-9 and the ninth is a
// Luhn check digit over the first eight. IDs are stored and sent as bare
// digits, shown in groups of three, and anything a user types is reduced to
// its digits first. Shared by the app and the server, so it uses nothing but
// the standard library and OpenSSL's random source. Stateless; any thread
// (the native validator, when installed, is main-thread only).
#pragma once

#include <string>
#include <string_view>

namespace vx {

class NativeIdentity;
class RandomSource;

class VxIds {
 public:
  static constexpr std::size_t kLength = 9;

  // Keeps the ASCII digits of text, in order, and drops everything else.
  static std::string normalize(std::string_view text);

  // The digits of text in groups of three from the left, joined by single
  // spaces ("123456782" -> "123 456 782", "12-34 5" -> "123 45").
  static std::string format(std::string_view text);

  // The check digit (0-9) of exactly eight ASCII digits; throws
  // std::invalid_argument for anything else.
  static int checkDigit(std::string_view eightDigits);

  // True when the digits of text form a well-shaped ID (nine digits, first
  // not 0) and the installed native validator accepts it, or, without one,
  // when its ninth digit is the check digit of the first eight.
  static bool isValid(std::string_view text);
  // Same, with the native validator given explicitly (nullptr: built-in rule).
  static bool isValid(std::string_view text, NativeIdentity* native);

  // A new valid ID from the secure random source.
  static std::string generate();
  static std::string generate(RandomSource& random);
};

}  // namespace vx
