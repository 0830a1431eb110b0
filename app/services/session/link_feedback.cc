// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/link_feedback.h"

namespace vx {

// Turns the first video remote-inbound-rtp report into the estimator's feedback; a missing or
// non-numeric value leaves its field at the default.
std::optional<LinkEstimator::Feedback> linkFeedback(const std::vector<webrtc::StatsReport>& reports, int sentKbps) {
  for (const auto& r : reports) {
    if (r.type != "remote-inbound-rtp" || r.values.value("kind", "") != "video") continue;
    LinkEstimator::Feedback f;
    auto loss = r.values.find("fractionLost");
    if (loss != r.values.end() && loss->is_number()) f.lossFraction = loss->get<double>();
    auto rtt = r.values.find("roundTripTime");
    // Seconds become milliseconds, so 0.08 gives 80; zero counts as unknown.
    if (rtt != r.values.end() && rtt->is_number() && rtt->get<double>() > 0) f.rttMs = rtt->get<double>() * 1000;
    // 2500 kbit/s becomes 2,500,000 bit/s.
    if (sentKbps > 0) f.sentBitrate = sentKbps * 1000.0;
    return f;
  }
  return std::nullopt;
}

}  // namespace vx
