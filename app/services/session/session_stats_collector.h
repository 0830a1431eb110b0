// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the WebRTC stack's statistics reports into SessionStats: the
// transport and round trip of the selected candidate pair (or, when the
// stack names none, of the last nominated or succeeded pair), the size, rate
// and codec of the received or sent video, and the bit rate and frame rate
// from the difference to the previous sample. Of several video streams in one
// direction (a retransmission stream beside the media, an old stream beside a
// new one after a reconnection) only the media stream that carried the most
// bytes counts; a sample of another stream, or with counters that went back,
// starts a new baseline instead of giving a rate. It keeps the previous
// received and sent samples between calls; the engine makes one per session.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"
#include "protocol/stats/session_stats.h"

namespace vx {

class SessionStatsCollector {
 public:
  // The stats that follow `current` after one round of `reports` taken at
  // `nowMicros` (monotonic). Fields the reports say nothing about keep their
  // value; the first video sample leaves the bit rate as it was.
  SessionStats collect(const SessionStats& current, const std::vector<webrtc::StatsReport>& reports,
                       std::int64_t nowMicros);
  // Whether the last reports gave a round trip of their own (a receiving
  // side's stack may have none: it sends no media for RTCP to time).
  bool roundTripMeasured() const { return roundTripMeasured_; }

 private:
  struct Sample {
    std::int64_t atMicros = 0;
    double bytes = 0;
    double frames = 0;
    std::string stream;  // the report's identifier
  };
  std::optional<Sample> received_;
  std::optional<Sample> sent_;
  bool roundTripMeasured_ = false;
};

}  // namespace vx
