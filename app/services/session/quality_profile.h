// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder settings of the three quality modes, applied to every video
// encoding of every sender that carries a video track. Stateless; any
// thread.
#pragma once

#include <cstdint>

#include "app/services/session/link_estimator.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "protocol/enums.h"

namespace vx {

struct QualityProfile {
  std::int64_t maxBitrate;  // bit/s
  std::int64_t minBitrate;  // bit/s
  double maxFramerate;
  double scaleResolutionDownBy;
};

QualityProfile qualityProfile(QualityMode mode);
// Sets the profile on every encoding of p.
void applyQualityProfile(webrtc::RtpParameters& p, const QualityProfile& profile);
// The profile within what the link estimator allows: its rate (the minimum
// no higher), the lower of the two frame rates, the scales multiplied.
QualityProfile limitedTo(const QualityProfile& profile, const LinkEstimator::Target& target);
// The capture frame rate that goes with a mode (60 for fluid, else 30).
int captureFrameRate(QualityMode mode);

}  // namespace vx
