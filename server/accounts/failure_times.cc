// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/failure_times.h"

#include <algorithm>
#include <iterator>

namespace vx::server {

// Keeps a time-ordered deque of failures per key: record() appends the newest at the back, and
// expire() drops from the front whatever has left the window. Expiry is lazy, run on a key when it
// is read or recorded, so prune() is what removes keys that nobody touches again.
FailureTimes::FailureTimes(std::size_t keep, std::chrono::milliseconds window)
    : keep_(std::max<std::size_t>(1, keep)), windowMicros_(std::max<std::int64_t>(1, window.count()) * 1000) {}

// A failure exactly one window old is gone: with a 1000 ms window, one at 5,000,000 us leaves at
// 6,000,000 us.
void FailureTimes::expire(std::deque<std::int64_t>& times, std::int64_t now) const {
  while (!times.empty() && times.front() + windowMicros_ <= now) times.pop_front();
}

const std::deque<std::int64_t>& FailureTimes::recent(const std::string& key, std::int64_t nowMicros) {
  static const std::deque<std::int64_t> kNone;
  auto it = times_.find(key);
  if (it == times_.end()) return kNone;
  expire(it->second, nowMicros);
  return it->second;
}

void FailureTimes::record(const std::string& key, std::int64_t nowMicros) {
  auto& times = times_[key];
  expire(times, nowMicros);
  times.push_back(nowMicros);
  while (times.size() > keep_) times.pop_front();
}

void FailureTimes::forgiveOne(const std::string& key) {
  auto it = times_.find(key);
  if (it == times_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  if (it->second.empty()) times_.erase(it);
}

void FailureTimes::prune(std::int64_t nowMicros) {
  for (auto it = times_.begin(); it != times_.end();) {
    expire(it->second, nowMicros);
    it = it->second.empty() ? times_.erase(it) : std::next(it);
  }
}

}  // namespace vx::server
