// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_support.h"

#include <algorithm>

namespace vx::fuzz {

// Hands out fuzz input through one read position that byte, text and rest all move forward, and
// drives a virtual scheduler in bounded rounds.
std::uint8_t FuzzInput::byte() { return pos_ < size_ ? data_[pos_++] : 0; }

std::string FuzzInput::text(std::size_t max) {
  const std::size_t want = std::min<std::size_t>(max, byte() | (static_cast<std::size_t>(byte()) << 8));
  const std::size_t n = std::min(want, size_ - std::min(pos_, size_));
  std::string out(reinterpret_cast<const char*>(data_) + pos_, n);
  pos_ += n;
  return out;
}

std::string FuzzInput::rest() {
  if (pos_ >= size_) return {};
  std::string out(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
  pos_ = size_;
  return out;
}

void settle(VirtualScheduler& sched, std::chrono::milliseconds span) {
  // The round limit ends this loop even when posted work keeps posting more.
  for (int i = 0; i < 64; ++i) {
    sched.runPosted();
    sched.advance(std::chrono::microseconds(0));
    if (sched.pendingPosted() == 0) break;
  }
  if (span.count() > 0) {
    for (auto step = span / 16; step.count() > 0 && span.count() > 0; span -= step) {
      // A span of 160 ms gives sixteen steps of 10 ms; work posted by timers runs before the next
      // step.
      sched.advance(step);
      sched.runPosted();
    }
  }
}

}  // namespace vx::fuzz
