// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <optional>
#include <string>

#include "server/accounts/failure_times.h"

namespace vx::server {

class GrowingDelay {
 public:
  GrowingDelay(int free, std::chrono::milliseconds window, std::chrono::milliseconds firstDelay,
               std::chrono::milliseconds maxDelay);

  // How long the key must still wait; none when it may try now.
  std::optional<std::chrono::microseconds> waitFor(const std::string& key);
  void recordFailure(const std::string& key);
  // Takes back the key's latest failure (see FailureTimes::forgiveOne).
  void forgiveOne(const std::string& key) { times_.forgiveOne(key); }
  void prune();

 private:
  std::size_t free_;
  std::int64_t firstDelayMicros_;
  std::int64_t maxDelayMicros_;
  FailureTimes times_;
};

}  // namespace vx::server
