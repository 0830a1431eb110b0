// SPDX-License-Identifier: GPL-3.0-or-later
// The motion vocabulary: the easing curves, the segment function of the
// splash, the reduced-motion rule and VxAnimation, a value animated on a
// widget's frame clock.
//
// Rule: every animation asks VxMotion::reduced() when it starts; when the
// desktop asks applications not to animate (GtkSettings
// "gtk-enable-animations" false), the animation jumps to its final value at
// once and nothing scales. Main thread only.
#pragma once

#include <chrono>
#include <functional>

namespace Gtk {
class Widget;
}

namespace vx {

using VxCurve = double (*)(double);

namespace VxCurves {
double linear(double t);
double easeIn(double t);        // cubic-bezier(0.42, 0, 1, 1)
double easeOut(double t);       // cubic-bezier(0, 0, 0.58, 1)
double easeOutCubic(double t);  // cubic-bezier(0.215, 0.61, 0.355, 1)
double easeOutBack(double t);   // cubic-bezier(0.175, 0.885, 0.32, 1.275), overshoots
// The value of a CSS-style cubic Bézier easing at progress t (0..1).
double cubicBezier(double x1, double y1, double x2, double y2, double t);
}  // namespace VxCurves

// 0 for t <= a, 1 for t >= b, curve((t - a) / (b - a)) between.
double vxSegment(double t, double a, double b, VxCurve curve = VxCurves::easeOutCubic);

class VxMotion {
 public:
  // True exactly when the desktop asks to disable animations; false when
  // there is no settings object to ask.
  static bool reduced();
};

// One value animated from `from` to `to` on the frame clock of a widget.
// Owned by the widget it animates (or by an object that outlives the
// widget's use of it); destroying it stops the animation. Main thread only.
class VxAnimation {
 public:
  using OnValue = std::function<void(double)>;

  VxAnimation() = default;
  ~VxAnimation();
  VxAnimation(const VxAnimation&) = delete;
  VxAnimation& operator=(const VxAnimation&) = delete;

  // Starts (or restarts from the current value's place) an animation; with
  // reduced motion, or a zero duration, onValue(to) and onDone run before
  // this returns. onDone runs once, when the value reached `to`.
  void run(Gtk::Widget& widget, double from, double to, std::chrono::milliseconds duration, VxCurve curve,
           OnValue onValue, std::function<void()> onDone = {});
  // Stops where it is; onDone does not run.
  void stop();

  bool running() const { return tickId_ != 0; }
  double value() const { return value_; }

 private:
  bool onTick(long long frameMicros);

  Gtk::Widget* widget_ = nullptr;
  unsigned tickId_ = 0;
  long long startMicros_ = -1;
  double from_ = 0;
  double to_ = 0;
  double value_ = 0;
  long long durationMicros_ = 0;
  VxCurve curve_ = VxCurves::linear;
  OnValue onValue_;
  std::function<void()> onDone_;
};

}  // namespace vx
