// GrowingDelay: failed attempts per key (an account) over a sliding window,
// from any address. The first `free` failures cost nothing; after that each
// attempt must wait, from the latest failure, a delay that doubles with
// every further failure up to `maxDelay`. Unlike a lock-out it cannot keep
// the owner out for long: the worst is one `maxDelay`, and a sign-in the
// account can tell apart (from a device it knows) skips it. Time comes from
// the current scheduler's monotonic clock. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace vx::server {

class GrowingDelay {
 public:
  GrowingDelay(int free, std::chrono::milliseconds window, std::chrono::milliseconds firstDelay,
               std::chrono::milliseconds maxDelay);

  // How long the key must still wait; none when it may try now.
  std::optional<std::chrono::microseconds> waitFor(const std::string& key);
  void recordFailure(const std::string& key);
  // Takes back the key's latest failure (an attempt is counted before its
  // slow check runs, as FailureLimiter does).
  void forgiveOne(const std::string& key);
  void prune();

 private:
  void expire(std::deque<std::int64_t>& times, std::int64_t now) const;

  std::size_t free_;
  std::int64_t windowMicros_;
  std::int64_t firstDelayMicros_;
  std::int64_t maxDelayMicros_;
  std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace vx::server
