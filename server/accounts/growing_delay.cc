#include "server/accounts/growing_delay.h"

#include <algorithm>
#include <iterator>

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
      windowMicros_(std::max<std::int64_t>(1, window.count()) * 1000),
      firstDelayMicros_(std::max<std::int64_t>(1, firstDelay.count()) * 1000),
      maxDelayMicros_(std::max<std::int64_t>(1, maxDelay.count()) * 1000) {}

void GrowingDelay::expire(std::deque<std::int64_t>& times, std::int64_t now) const {
  while (!times.empty() && times.front() + windowMicros_ <= now) times.pop_front();
}

std::optional<std::chrono::microseconds> GrowingDelay::waitFor(const std::string& key) {
  auto it = failures_.find(key);
  if (it == failures_.end()) return std::nullopt;
  const std::int64_t now = nowMonotonicMicros();
  expire(it->second, now);
  if (it->second.size() < free_) return std::nullopt;
  const std::size_t beyond = std::min<std::size_t>(it->second.size() - free_, 30);
  const std::int64_t delay = std::min(maxDelayMicros_, firstDelayMicros_ << beyond);
  const std::int64_t until = it->second.back() + delay;
  if (until <= now) return std::nullopt;
  return std::chrono::microseconds(until - now);
}

void GrowingDelay::recordFailure(const std::string& key) {
  auto& times = failures_[key];
  const std::int64_t now = nowMonotonicMicros();
  expire(times, now);
  times.push_back(now);
  while (times.size() > free_ + kKeptBeyondFree) times.pop_front();
}

void GrowingDelay::forgiveOne(const std::string& key) {
  auto it = failures_.find(key);
  if (it == failures_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  if (it->second.empty()) failures_.erase(it);
}

void GrowingDelay::prune() {
  const std::int64_t now = nowMonotonicMicros();
  for (auto it = failures_.begin(); it != failures_.end();) {
    expire(it->second, now);
    it = it->second.empty() ? failures_.erase(it) : std::next(it);
  }
}

}  // namespace vx::server
