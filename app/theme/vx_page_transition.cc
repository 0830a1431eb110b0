// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_page_transition.h"

#include <algorithm>

namespace vx {

// Derives a page's opacity and scale from one progress value and applies both on each animation
// step. The animation itself runs linearly because these functions add the easing; a curve there
// would ease twice. Both directions share one VxAnimation and count progress from 0 to 1.
double VxPageTransition::enterOpacity(double p) { return vxSegment(p, 0.0, 0.93, VxCurves::easeOutCubic); }
double VxPageTransition::enterScale(double p) { return 0.98 + 0.02 * VxCurves::easeOutCubic(std::clamp(p, 0.0, 1.0)); }
double VxPageTransition::leaveOpacity(double p) { return 1.0 - vxSegment(p, 0.33, 1.0, VxCurves::easeIn); }
// Shrinking starts at once, whereas the opacity above waits until p = 0.33.
double VxPageTransition::leaveScale(double p) { return 1.0 - 0.02 * VxCurves::easeIn(std::clamp(p, 0.0, 1.0)); }

void VxPageTransition::enter(std::function<void()> done) {
  anim_.run(
      page_, 0.0, 1.0, kDuration, VxCurves::linear,
      [this](double p) {
        page_.set_opacity(enterOpacity(p));
        page_.setScale(enterScale(p));
      },
      std::move(done));
}

void VxPageTransition::leave(std::function<void()> done) {
  anim_.run(
      page_, 0.0, 1.0, kDuration, VxCurves::linear,
      [this](double p) {
        page_.set_opacity(leaveOpacity(p));
        page_.setScale(leaveScale(p));
      },
      std::move(done));
}

}  // namespace vx
