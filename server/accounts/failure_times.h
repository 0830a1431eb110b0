// SPDX-License-Identifier: GPL-3.0-or-later
// FailureTimes: the times of recent failed attempts per key over a sliding
// window, at most `keep` per key (older ones matter no more to whoever
// reads them). The record that FailureLimiter and GrowingDelay each read in
// their own way. Time comes from the current scheduler's monotonic clock.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace vx::server {

class FailureTimes {
 public:
  FailureTimes(std::size_t keep, std::chrono::milliseconds window);

  // The key's failures still inside the window, oldest first (empty: none).
  const std::deque<std::int64_t>& recent(const std::string& key, std::int64_t nowMicros);
  void record(const std::string& key, std::int64_t nowMicros);
  // Takes back the key's latest failure: an attempt is counted before its
  // slow check runs, so that attempts running side by side all count, and
  // forgiven when the check passes.
  void forgiveOne(const std::string& key);
  void clear(const std::string& key) { times_.erase(key); }
  // Forgets keys whose failures have all left the window.
  void prune(std::int64_t nowMicros);
  std::int64_t windowMicros() const { return windowMicros_; }

 private:
  void expire(std::deque<std::int64_t>& times, std::int64_t now) const;

  std::size_t keep_;
  std::int64_t windowMicros_;
  std::unordered_map<std::string, std::deque<std::int64_t>> times_;
};

}  // namespace vx::server
