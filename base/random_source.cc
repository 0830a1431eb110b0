// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/random_source.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace vx {

namespace {

class OpenSslRandomSource final : public RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override {
    if (out.empty()) return;
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
      throw std::runtime_error("secure random source unavailable");
  }
};

}  // namespace

std::uint32_t RandomSource::uniformBelow(std::uint32_t n) {
  if (n == 0 || n > 256) throw std::invalid_argument("uniformBelow: n must be 1..256");
  // For n = 10 the limit is 250: bytes 250 to 255 are drawn again, since keeping them would favour
  // 0 to 5.
  const std::uint32_t limit = 256 - (256 % n);
  for (;;) {
    std::uint8_t b = 0;
    fill(std::span<std::uint8_t>(&b, 1));
    if (b < limit) return b % n;
  }
}

RandomSource& RandomSource::secure() {
  static OpenSslRandomSource source;
  return source;
}

}  // namespace vx
