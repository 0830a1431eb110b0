// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/link_estimator.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

constexpr double kHeavyLoss = 0.10;
// Under heavy loss the rate goes a little below what got through.
constexpr double kDelivered = 0.95;
constexpr double kLightLoss = 0.02;
// Queueing: the round trip this far above the smallest one seen.
constexpr double kQueueMs = 100;
constexpr double kQueueCut = 0.85;
constexpr double kGrowth = 1.08;
// A level comes back only this much above the rate that left it.
constexpr double kMargin = 1.25;

}  // namespace

LinkEstimator::LinkEstimator(std::int64_t ceiling, double maxFramerate, std::int64_t floor)
    : ceiling_(std::max(ceiling, floor)),
      maxFramerate_(maxFramerate),
      floor_(floor),
      target_{ceiling_, maxFramerate, 1.0} {}

LinkEstimator::Target LinkEstimator::shape(std::int64_t bitrate) const {
  Target t{bitrate, maxFramerate_, 1.0};
  // Hysteresis: a level that was left comes back only with a margin.
  const double halfBelow = target_.maxFramerate < maxFramerate_ ? kHalfRateBelow * kMargin : kHalfRateBelow;
  const double scaleBelow = target_.scaleDown > 1.0 ? kScaleBelow * kMargin : kScaleBelow;
  if (bitrate < halfBelow) t.maxFramerate = std::max(1.0, std::floor(maxFramerate_ / 2));
  if (bitrate < scaleBelow) t.scaleDown = 2.0;
  return t;
}

LinkEstimator::Target LinkEstimator::update(const Feedback& f) {
  const double loss = std::clamp(f.lossFraction, 0.0, 1.0);
  bool queueing = false;
  if (f.rttMs && *f.rttMs > 0) {
    if (!minRttMs_ || *f.rttMs < *minRttMs_) minRttMs_ = *f.rttMs;
    queueing = *f.rttMs > *minRttMs_ + kQueueMs;
  }
  double rate = static_cast<double>(target_.bitrate);
  if (loss > kHeavyLoss) {
    rate *= 1.0 - loss / 2;
    if (f.sentBitrate && *f.sentBitrate > 0) rate = std::min(rate, *f.sentBitrate * (1.0 - loss) * kDelivered);
  } else if (queueing)
    rate *= kQueueCut;
  else if (loss < kLightLoss)
    rate *= kGrowth;
  const auto bitrate = std::clamp(static_cast<std::int64_t>(std::llround(rate)), floor_, ceiling_);
  target_ = shape(bitrate);
  return target_;
}

}  // namespace vx
