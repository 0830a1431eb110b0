// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/rate_limiter.h"

#include <algorithm>

#include "base/scheduler.h"

namespace vx::server {

// For 10 events per 1000 ms the interval is 100000 and the tolerance 900000 microseconds: ten
// events pass at once, and the eleventh must wait 100 ms.
RateLimiter::RateLimiter(int limit, std::chrono::milliseconds window) {
  const std::int64_t windowMicros = std::max<std::int64_t>(1, window.count()) * 1000;
  const std::int64_t n = std::max(1, limit);
  intervalMicros_ = std::max<std::int64_t>(1, windowMicros / n);
  toleranceMicros_ = windowMicros - intervalMicros_;
}

std::optional<std::chrono::microseconds> RateLimiter::acquire(const std::string& key) {
  const std::int64_t now = nowMonotonicMicros();
  auto [it, inserted] = tat_.try_emplace(key, now);
  const std::int64_t tat = std::max(it->second, now);
  const std::int64_t allowedAt = tat - toleranceMicros_;
  if (now < allowedAt) return std::chrono::microseconds(allowedAt - now);
  it->second = tat + intervalMicros_;
  return std::nullopt;
}

void RateLimiter::prune() {
  const std::int64_t now = nowMonotonicMicros();
  std::erase_if(tat_, [now](const auto& entry) { return entry.second <= now; });
}

std::int64_t RateLimiter::retryAfterSeconds(std::chrono::microseconds wait) {
  const std::int64_t s = (wait.count() + 999'999) / 1'000'000;
  return std::max<std::int64_t>(1, s);
}

}  // namespace vx::server
