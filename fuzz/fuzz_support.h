// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the fuzz targets: reading structured values out of the
// fuzzer's bytes, and running the work a target started on the virtual
// scheduler until nothing is left. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/virtual_scheduler.h"

namespace vx::fuzz {

// Takes values from the front of the input; once it runs out every value is
// zero or empty, so a target never reads past its input.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte();
  // Up to `max` bytes, their count taken from the input.
  std::string text(std::size_t max);
  // Everything not read yet.
  std::string rest();
  bool empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Runs posted work and due timers (advancing the virtual clock by `span`
// in steps) until the scheduler is quiet.
void settle(VirtualScheduler& sched, std::chrono::milliseconds span = std::chrono::milliseconds(0));

}  // namespace vx::fuzz
