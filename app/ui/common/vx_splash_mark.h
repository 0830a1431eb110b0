// SPDX-License-Identifier: GPL-3.0-or-later
// VxSplashMark: the animated mark of the splash screen: the mark drawn
// 120x120 by VxSplashPainter while t runs from 0 to 1 over 1400 ms on the
// frame clock, and 22 units below it the product name "Vexel" (Sora 26 bold)
// fading in and rising from 10 units below. With reduced motion it shows the
// final picture and nothing runs. The splash timing (minimum and maximum
// duration) belongs to the splash screen that holds it. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_transitions.h"

namespace vx {

class VxSplashMark : public Gtk::Box {
 public:
  static constexpr std::chrono::milliseconds kDuration{1400};
  static constexpr double kMarkSize = 120;

  VxSplashMark();

  // Starts the animation from t = 0 (or shows the final picture with
  // reduced motion); onFinished runs when t reaches 1.
  void start(std::function<void()> onFinished = {});
  void stop() { anim_.stop(); }
  double t() const { return t_; }
  bool reducedMotion() const { return reduced_; }
  bool running() const { return anim_.running(); }
  // Sets t directly (stops a running animation).
  void setT(double t);

  Gtk::Label& nameLabel() { return name_; }

 private:
  void apply();

  Gtk::DrawingArea canvas_;
  Gtk::Label name_;
  VxAnimatedBin nameBin_;
  VxAnimation anim_;
  double t_ = 0;
  bool reduced_ = false;
};

}  // namespace vx
