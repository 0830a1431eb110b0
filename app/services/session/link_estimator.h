// SPDX-License-Identifier: GPL-3.0-or-later
// LinkEstimator: what the host's video may send, from the receiver's
// feedback once a second. webrtcbin 1.22 has no congestion controller and no
// transport-wide feedback; what it exposes is the RTCP receiver reports'
// loss fraction and the round trip timed with them (the host's
// remote-inbound-rtp statistics). Loss above a tenth cuts the rate to what
// got through (the sent rate less the loss, with a margin), or by half the
// loss when the sent rate is unknown; a round trip
// that grows well above the smallest seen (a queue filling on the path),
// cuts the rate; a clean report lets it grow again by a few percent; in
// between it holds. Below set rates the frame rate halves first, then the
// picture is scaled down; they come back, with a margin, as the rate grows.
// Pure; main thread.
#pragma once

#include <cstdint>
#include <optional>

namespace vx {

class LinkEstimator {
 public:
  struct Feedback {
    double lossFraction = 0;            // 0..1, of the packets sent since the previous report
    std::optional<double> rttMs;        // none while unknown
    std::optional<double> sentBitrate;  // bit/s the video sent since the previous report
  };
  struct Target {
    std::int64_t bitrate;  // bit/s
    double maxFramerate;
    double scaleDown;  // >= 1
    bool operator==(const Target&) const = default;
  };

  // The quality mode's limits: the rate never exceeds ceiling (nor the
  // frame rate maxFramerate), and never falls below floor.
  LinkEstimator(std::int64_t ceiling, double maxFramerate, std::int64_t floor = kFloor);

  // The next target after one report.
  Target update(const Feedback& feedback);
  const Target& target() const { return target_; }

  static constexpr std::int64_t kFloor = 150'000;
  // Below these rates the frame rate halves, then the picture is scaled.
  static constexpr std::int64_t kHalfRateBelow = 1'200'000;
  static constexpr std::int64_t kScaleBelow = 600'000;

 private:
  Target shape(std::int64_t bitrate) const;

  std::int64_t ceiling_;
  double maxFramerate_;
  std::int64_t floor_;
  std::optional<double> minRttMs_;
  Target target_;
};

}  // namespace vx
