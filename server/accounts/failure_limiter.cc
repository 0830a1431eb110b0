// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/failure_limiter.h"

#include <algorithm>
#include <iterator>

#include "base/scheduler.h"

namespace vx::server {

FailureLimiter::FailureLimiter(int limit, std::chrono::milliseconds window)
    : limit_(static_cast<std::size_t>(std::max(1, limit))),
      windowMicros_(std::max<std::int64_t>(1, window.count()) * 1000) {}

void FailureLimiter::expire(std::deque<std::int64_t>& times, std::int64_t now) const {
  while (!times.empty() && times.front() + windowMicros_ <= now) times.pop_front();
}

std::optional<std::chrono::microseconds> FailureLimiter::blockedFor(const std::string& key) {
  auto it = failures_.find(key);
  if (it == failures_.end()) return std::nullopt;
  const std::int64_t now = nowMonotonicMicros();
  expire(it->second, now);
  if (it->second.size() < limit_) return std::nullopt;
  // Blocked until enough failures have aged out to leave room for one more.
  const std::int64_t freeAt = it->second[it->second.size() - limit_] + windowMicros_;
  return std::chrono::microseconds(std::max<std::int64_t>(1, freeAt - now));
}

void FailureLimiter::recordFailure(const std::string& key) {
  auto& times = failures_[key];
  const std::int64_t now = nowMonotonicMicros();
  expire(times, now);
  times.push_back(now);
  // A blocked key cannot fail more, but keep the list bounded regardless.
  while (times.size() > limit_) times.pop_front();
}

void FailureLimiter::forgiveOne(const std::string& key) {
  auto it = failures_.find(key);
  if (it == failures_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  if (it->second.empty()) failures_.erase(it);
}

void FailureLimiter::clear(const std::string& key) { failures_.erase(key); }

void FailureLimiter::prune() {
  const std::int64_t now = nowMonotonicMicros();
  for (auto it = failures_.begin(); it != failures_.end();) {
    expire(it->second, now);
    it = it->second.empty() ? failures_.erase(it) : std::next(it);
  }
}

}  // namespace vx::server
