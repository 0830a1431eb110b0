// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/failure_limiter.h"

#include <algorithm>

#include "base/scheduler.h"

namespace vx::server {

FailureLimiter::FailureLimiter(int limit, std::chrono::milliseconds window)
    : limit_(static_cast<std::size_t>(std::max(1, limit))), times_(limit_, window) {}

std::optional<std::chrono::microseconds> FailureLimiter::blockedFor(const std::string& key) {
  const std::int64_t now = nowMonotonicMicros();
  const auto& times = times_.recent(key, now);
  if (times.size() < limit_) return std::nullopt;
  // Blocked until enough failures have aged out to leave room for one more.
  const std::int64_t freeAt = times[times.size() - limit_] + times_.windowMicros();
  return std::chrono::microseconds(std::max<std::int64_t>(1, freeAt - now));
}

// A blocked key cannot fail more, but the list stays bounded regardless.
void FailureLimiter::recordFailure(const std::string& key) { times_.record(key, nowMonotonicMicros()); }

void FailureLimiter::prune() { times_.prune(nowMonotonicMicros()); }

}  // namespace vx::server
