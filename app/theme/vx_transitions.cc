// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_transitions.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

namespace vx {

namespace VxCurves {

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto bez = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  // Solve x(s) = t by bisection: x is monotonic for 0 <= x1, x2 <= 1.
  double lo = 0;
  double hi = 1;
  double s = t;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    const double x = bez(x1, x2, s);
    // For easeIn at t = 0.5 the first guess s = 0.5 gives x = 0.6575, too large, so hi becomes 0.5
    // and the next guess is 0.25.
    if (std::abs(x - t) < 1e-9) break;
    (x < t ? lo : hi) = s;
  }
  return bez(y1, y2, s);
}

double linear(double t) { return std::clamp(t, 0.0, 1.0); }
double easeIn(double t) { return cubicBezier(0.42, 0, 1, 1, t); }
double easeOut(double t) { return cubicBezier(0, 0, 0.58, 1, t); }
double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1, t); }
double easeOutBack(double t) { return cubicBezier(0.175, 0.885, 0.32, 1.275, t); }

}  // namespace VxCurves

double vxSegment(double t, double a, double b, VxCurve curve) {
  // With a = 0.4 and b = 0.6, t = 0.45 passes 0.25 to the curve. The two tests also keep a == b
  // away from the division.
  if (t <= a) return 0;
  if (t >= b) return 1;
  return curve((t - a) / (b - a));
}

bool VxMotion::reduced() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  return !settings->property_gtk_enable_animations().get_value();
}

// The tick callback captures this, so it must leave the widget before the object goes.
VxAnimation::~VxAnimation() { stop(); }

void VxAnimation::stop() {
  if (tickId_ != 0 && widget_) widget_->remove_tick_callback(tickId_);
  tickId_ = 0;
  widget_ = nullptr;
}

void VxAnimation::run(Gtk::Widget& widget, double from, double to, std::chrono::milliseconds duration, VxCurve curve,
                      OnValue onValue, std::function<void()> onDone) {
  stop();
  from_ = from;
  to_ = to;
  curve_ = curve ? curve : VxCurves::linear;
  onValue_ = std::move(onValue);
  onDone_ = std::move(onDone);
  durationMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  if (VxMotion::reduced() || durationMicros_ <= 0) {
    value_ = to_;
    if (onValue_) onValue_(value_);
    if (auto done = std::exchange(onDone_, nullptr)) done();
    return;
  }
  value_ = from_;
  if (onValue_) onValue_(value_);
  widget_ = &widget;
  // Negative means no frame seen yet: the first tick sets the start, so a delay before it does not
  // eat into the duration.
  startMicros_ = -1;
  tickId_ = widget.add_tick_callback(
      [this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock->get_frame_time()); });
}

bool VxAnimation::onTick(long long frameMicros) {
  if (startMicros_ < 0) startMicros_ = frameMicros;
  const double progress = std::clamp(double(frameMicros - startMicros_) / double(durationMicros_), 0.0, 1.0);
  value_ = from_ + (to_ - from_) * curve_(progress);
  // Rounding in the interpolation could otherwise miss the end value slightly.
  if (progress >= 1.0) value_ = to_;
  // Copies: the callbacks may restart or destroy this animation.
  auto onValue = onValue_;
  if (progress < 1.0) {
    if (onValue) onValue(value_);
    return true;
  }
  // The state is cleared before the callbacks so that one of them can call run() again without
  // stop() touching the callback that is just ending.
  tickId_ = 0;  // returning false removes the callback
  widget_ = nullptr;
  auto done = std::exchange(onDone_, nullptr);
  if (onValue) onValue(value_);
  if (done) done();
  return false;
}

}  // namespace vx
