// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/transfer_pacer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/completer.h"
#include "base/scheduler.h"

namespace vx {
namespace {

constexpr double kBurstSeconds = 0.1;
constexpr double kMinBurstBytes = 65536;
// A waiting sender looks again at least this often, so that a changed or
// removed rate takes effect quickly.
constexpr std::int64_t kMaxWaitMillis = 100;

}  // namespace

double TransferPacer::capacity() const {
  return rate_ ? std::max(kMinBurstBytes, static_cast<double>(*rate_) * kBurstSeconds) : 0;
}

void TransferPacer::setRate(std::optional<std::uint64_t> bytesPerSecond) {
  if (bytesPerSecond && *bytesPerSecond == 0) bytesPerSecond = 1;  // zero would never let anything through
  const bool wasLimited = rate_.has_value();
  refill();
  rate_ = bytesPerSecond;
  if (!rate_) return;
  tokens_ = wasLimited ? std::min(tokens_, capacity()) : capacity();
  lastRefill_ = nowMonotonicMicros();
}

void TransferPacer::refill() {
  const std::int64_t now = nowMonotonicMicros();
  if (rate_) {
    tokens_ = std::min(capacity(), tokens_ + static_cast<double>(*rate_) * (now - lastRefill_) / 1e6);
  }
  lastRefill_ = now;
}

Task<void> TransferPacer::acquire(std::size_t bytes) {
  // This frame holds no reference to its owner; the owner's pump keeps the
  // owner (and this pacer) alive while it waits here.
  for (;;) {
    if (stopped_ || !rate_) co_return;
    refill();
    // A request larger than the bucket waits for a full bucket and then
    // takes the bucket below zero, which the following requests repay.
    const double need = std::min(static_cast<double>(bytes), capacity());
    if (tokens_ >= need) {
      tokens_ -= static_cast<double>(bytes);
      co_return;
    }
    const double missingSeconds = (need - tokens_) / static_cast<double>(*rate_);
    const auto waitMillis =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(missingSeconds * 1000)), 1, kMaxWaitMillis);
    co_await delay(std::chrono::milliseconds(waitMillis));
  }
}

}  // namespace vx
