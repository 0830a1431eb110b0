// SPDX-License-Identifier: GPL-3.0-or-later
// FailureLimiter: counts failed attempts (wrong password, wrong code,
// unknown refresh token) per key, an account or an address, over a sliding
// window; a key with `limit` failures inside the window is blocked until the
// oldest of them leaves it. Successes are not counted, so honest use never
// runs into it. Time comes from the current scheduler's monotonic clock.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "server/accounts/failure_times.h"

namespace vx::server {

class FailureLimiter {
 public:
  FailureLimiter(int limit, std::chrono::milliseconds window);

  // How long the key stays blocked; none when it may try now.
  std::optional<std::chrono::microseconds> blockedFor(const std::string& key);
  void recordFailure(const std::string& key);
  // Takes back the key's most recent failure (see FailureTimes::forgiveOne).
  void forgiveOne(const std::string& key) { times_.forgiveOne(key); }
  // Forgets the key's failures (a successful sign-in of that account).
  void clear(const std::string& key) { times_.clear(key); }
  // Forgets keys whose failures have all left the window.
  void prune();

 private:
  std::size_t limit_;
  FailureTimes times_;
};

}  // namespace vx::server
