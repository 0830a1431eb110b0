// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/quality_profile.h"

#include <algorithm>

namespace vx {

QualityProfile qualityProfile(QualityMode mode) {
  switch (mode) {
    case QualityMode::fluid:
      // Dividing each side by 1.5 turns 1920x1080 into 1280x720, which offsets the doubled frame
      // rate.
      return {8'000'000, 1'000'000, 60, 1.5};
    case QualityMode::balanced:
      return {12'000'000, 2'000'000, 30, 1.0};
    case QualityMode::quality:
      return {25'000'000, 2'500'000, 30, 1.0};
  }
  // Reached only by a value outside the three enumerators.
  return {12'000'000, 2'000'000, 30, 1.0};
}

void applyQualityProfile(webrtc::RtpParameters& p, const QualityProfile& profile) {
  for (auto& e : p.encodings) {
    e.maxBitrate = profile.maxBitrate;
    e.minBitrate = profile.minBitrate;
    e.maxFramerate = profile.maxFramerate;
    e.scaleResolutionDownBy = profile.scaleResolutionDownBy;
  }
}

QualityProfile limitedTo(const QualityProfile& profile, const LinkEstimator::Target& target) {
  return {target.bitrate, std::min(profile.minBitrate, target.bitrate),
          std::min(profile.maxFramerate, target.maxFramerate), profile.scaleResolutionDownBy * target.scaleDown};
}

int captureFrameRate(QualityMode mode) { return mode == QualityMode::fluid ? 60 : 30; }

}  // namespace vx
