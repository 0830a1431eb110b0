// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_random_source.h"

#include <stdexcept>

namespace vx::test {

// Copies script bytes into out one by one; if they run out midway, those already copied stay
// consumed.
void FakeRandomSource::fill(std::span<std::uint8_t> out) {
  for (auto& b : out) {
    if (next_ >= script_.size()) throw std::runtime_error("fake random source: script exhausted");
    b = script_[next_++];
  }
}

}  // namespace vx::test
