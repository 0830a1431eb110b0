// SPDX-License-Identifier: GPL-3.0-or-later
// A RandomSource that hands out a fixed script of bytes, in order, so tests
// can see exactly which draws are kept and which are thrown away. Running
// out of script is a test error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/random_source.h"

namespace vx::test {

class FakeRandomSource : public RandomSource {
 public:
  explicit FakeRandomSource(std::vector<std::uint8_t> script) : script_(std::move(script)) {}
  void fill(std::span<std::uint8_t> out) override;
  std::size_t consumed() const { return next_; }

 private:
  std::vector<std::uint8_t> script_;
  std::size_t next_ = 0;
};

}  // namespace vx::test
