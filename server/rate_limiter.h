// SPDX-License-Identifier: GPL-3.0-or-later
// RateLimiter: at most `limit` events per `window` for each key, with a whole
// window's worth allowed in one burst, after which events are let through
// at the steady rate (one every window/limit). Generic cell rate algorithm:
// one time stamp per key, so thousands of keys cost little. Time comes from
// the current scheduler's monotonic clock. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vx::server {

class RateLimiter {
 public:
  RateLimiter(int limit, std::chrono::milliseconds window);

  // Counts one event for key when allowed and returns nothing; when the key
  // is over its limit, counts nothing and returns how long until the next
  // event would be allowed.
  std::optional<std::chrono::microseconds> acquire(const std::string& key);

  // Forgets keys that are back at a full burst (their state says nothing).
  void prune();
  std::size_t trackedKeys() const { return tat_.size(); }

  // A wait rounded up to whole seconds, at least 1 ("retry_after").
  static std::int64_t retryAfterSeconds(std::chrono::microseconds wait);

 private:
  std::int64_t intervalMicros_;   // one event's share of the window
  std::int64_t toleranceMicros_;  // how far ahead of time a burst may run
  // Theoretical arrival time of the next event, per key.
  std::unordered_map<std::string, std::int64_t> tat_;
};

}  // namespace vx::server
