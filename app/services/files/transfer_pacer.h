// SPDX-License-Identifier: GPL-3.0-or-later
// TransferPacer: an optional rate limit shared by every transfer of one files
// channel. While a video track is live the session engine sets a rate so
// that file data does not crowd out the video on the same network path;
// without a rate the pacer never waits. It is a token bucket: tokens accrue
// at the rate up to a burst of 100 ms of data (at least one full chunk), and
// a sender takes as many tokens as bytes it is about to send, waiting for
// them when the bucket is short. Timing goes through the current scheduler,
// so tests drive it with the virtual clock. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/task.h"

namespace vx {

class TransferPacer {
 public:
  // Bytes per second; nullopt removes the limit. A new rate starts with a
  // full bucket (or keeps a smaller one) and applies to waits in progress.
  void setRate(std::optional<std::uint64_t> bytesPerSecond);
  std::optional<std::uint64_t> rate() const { return rate_; }

  // Completes once `bytes` may be sent (at once without a rate). After
  // stop() every wait ends at its next step.
  Task<void> acquire(std::size_t bytes);

  void stop() { stopped_ = true; }

 private:
  double capacity() const;
  void refill();

  std::optional<std::uint64_t> rate_;
  double tokens_ = 0;
  std::int64_t lastRefill_ = 0;
  bool stopped_ = false;
};

}  // namespace vx
