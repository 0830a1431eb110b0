// SPDX-License-Identifier: GPL-3.0-or-later
// VxPageTransition: the transition of pages pushed over the window's content
// (the session screen, for one). Entering, the page fades in over the first
// 93 % of the transition (ease-out-cubic) while it scales from 0.98 to 1.0
// with the same curve; leaving, it holds for the first third and fades out
// over the last 67 % (ease-in) while it scales back to 0.98. With reduced
// motion there is no transition: the page is shown or removed at once. The
// page is a VxAnimatedBin owned by the caller, who must keep it alive until
// the end callback. Main thread only.
#pragma once

#include <functional>

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_transitions.h"

namespace vx {

class VxPageTransition {
 public:
  static constexpr std::chrono::milliseconds kDuration{300};

  explicit VxPageTransition(VxAnimatedBin& page) : page_(page) {}

  void enter(std::function<void()> done = {});
  void leave(std::function<void()> done = {});
  bool running() const { return anim_.running(); }

  // The page's opacity and scale at progress p (0..1) of each direction.
  static double enterOpacity(double p);
  static double enterScale(double p);
  static double leaveOpacity(double p);
  static double leaveScale(double p);

 private:
  VxAnimatedBin& page_;
  VxAnimation anim_;
};

}  // namespace vx
