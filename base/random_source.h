// SPDX-License-Identifier: GPL-3.0-or-later
// RandomSource: where device IDs and session passwords get their randomness.
// The process-wide secure() source draws from OpenSSL's CSPRNG; tests hand in
// a source of chosen bytes to check how draws are turned into digits and
// letters. Stateless apart from the generator; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace vx {

class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Fills out with random bytes; throws when no randomness is available.
  virtual void fill(std::span<std::uint8_t> out) = 0;

  // A value drawn uniformly from 0 .. n-1 (1 <= n <= 256). Bytes at or above
  // the largest multiple of n are thrown away and drawn again, so that
  // "byte % n" does not favour the small values.
  std::uint32_t uniformBelow(std::uint32_t n);

  // The cryptographically secure source (OpenSSL RAND_bytes).
  static RandomSource& secure();
};

}  // namespace vx
