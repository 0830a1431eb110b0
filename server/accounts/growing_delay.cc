// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/growing_delay.h"

#include <algorithm>

#include "base/scheduler.h"

namespace vx::server {

namespace {

// Past this many failures beyond the free ones the delay is at its maximum
// anyway; older ones need not be kept.
constexpr std::size_t kKeptBeyondFree = 32;

}  // namespace

GrowingDelay::GrowingDelay(int free, std::chrono::milliseconds window, std::chrono::milliseconds firstDelay,
                           std::chrono::milliseconds maxDelay)
    : free_(static_cast<std::size_t>(std::max(1, free))),
      firstDelayMicros_(std::max<std::int64_t>(1, firstDelay.count()) * 1000),
      maxDelayMicros_(std::max<std::int64_t>(1, maxDelay.count()) * 1000),
      times_(free_ + kKeptBeyondFree, window) {}

// The delay follows from the count: with 3 free failures and a first delay of 1 s, the third
// failure brings 1 s, the fourth 2 s and the fifth 4 s, each measured from the latest failure.
// free_ is at least 1, so the list is not empty when back() is read.
std::optional<std::chrono::microseconds> GrowingDelay::waitFor(const std::string& key) {
  const std::int64_t now = nowMonotonicMicros();
  const auto& times = times_.recent(key, now);
  if (times.size() < free_) return std::nullopt;
  // The cap of 30 bounds the shift, so a first delay below 2^33 us (about 2.3 hours) cannot
  // overflow 64 bits before the maximum is applied.
  const std::size_t beyond = std::min<std::size_t>(times.size() - free_, 30);
  const std::int64_t delay = std::min(maxDelayMicros_, firstDelayMicros_ << beyond);
  const std::int64_t until = times.back() + delay;
  if (until <= now) return std::nullopt;
  return std::chrono::microseconds(until - now);
}

void GrowingDelay::recordFailure(const std::string& key) { times_.record(key, nowMonotonicMicros()); }

void GrowingDelay::prune() { times_.prune(nowMonotonicMicros()); }

}  // namespace vx::server
