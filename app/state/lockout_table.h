// SPDX-License-Identifier: GPL-3.0-or-later
// LockoutTable: how long incoming requests are refused after consecutive
// failed password proofs: the 5th failure locks for 1 minute, the 6th for 5,
// the 7th for 15, the 8th and every later one for 60. Stateless; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace vx {

class LockoutTable {
 public:
  static constexpr std::int64_t kFailuresBeforeLockout = 5;

  // None while fewer than kFailuresBeforeLockout failures are counted.
  static constexpr std::optional<std::chrono::minutes> lengthFor(std::int64_t failures) {
    constexpr std::chrono::minutes kLengths[] = {std::chrono::minutes(1), std::chrono::minutes(5),
                                                 std::chrono::minutes(15), std::chrono::minutes(60)};
    if (failures < kFailuresBeforeLockout) return std::nullopt;
    std::int64_t index = failures - kFailuresBeforeLockout;
    return kLengths[index > 3 ? 3 : index];
  }
};

}  // namespace vx
