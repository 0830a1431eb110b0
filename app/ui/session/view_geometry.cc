// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/view_geometry.h"

#include <algorithm>

namespace vx {

// Computes where the video lies in the view and maps points of the view back onto it. normalize
// divides by the rectangle the last layout stored, so layout has to run first, and again when the
// view, the video size or the mode changes.
void ViewGeometry::layout(ViewSize viewport, int videoWidth, int videoHeight, bool actualSize) {
  viewport_ = viewport;
  if (videoWidth < 1 || videoHeight < 1) {
    contentSize_ = viewport;
    contentOrigin_ = {};
    return;
  }
  if (actualSize) {
    contentSize_ = {double(videoWidth), double(videoHeight)};
    contentOrigin_ = {std::max(0.0, (viewport.width - videoWidth) / 2),
                      std::max(0.0, (viewport.height - videoHeight) / 2)};
    return;
  }
  // The smaller ratio fits both axes: 1920x1080 in a 960x600 view gives min(0.5, 0.556) = 0.5, so
  // 960x540 at (0, 30).
  const double s = std::min(viewport.width / videoWidth, viewport.height / videoHeight);
  contentSize_ = {videoWidth * s, videoHeight * s};
  contentOrigin_ = {(viewport.width - contentSize_.width) / 2, (viewport.height - contentSize_.height) / 2};
}

std::optional<ViewPoint> ViewGeometry::normalize(ViewPoint local) const {
  // Keeps the divisions below from a zero width or height.
  if (contentSize_.empty()) return std::nullopt;
  const ViewPoint n{(local.x - contentOrigin_.x) / contentSize_.width,
                    (local.y - contentOrigin_.y) / contentSize_.height};
  if (n.x < 0 || n.x > 1 || n.y < 0 || n.y > 1) return std::nullopt;
  return n;
}

}  // namespace vx
