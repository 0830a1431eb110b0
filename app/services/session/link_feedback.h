// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's feedback on the host's video, as the statistics reports
// carry it: the loss fraction and round trip of the RTCP receiver reports
// (remote-inbound-rtp; webrtcbin reports the round trip in seconds) and the
// rate the host measured sending. Stateless; any thread.
#pragma once

#include <vector>

#include "app/services/session/link_estimator.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx {

// Nothing when no report about the video came back yet.
std::optional<LinkEstimator::Feedback> linkFeedback(const std::vector<webrtc::StatsReport>& reports, int sentKbps);

}  // namespace vx
