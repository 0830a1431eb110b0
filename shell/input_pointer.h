// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer injection through XTest: moves in normalized coordinates of the
// selected monitor (`MouseMove`), buttons, and wheel deltas accumulated into
// clicks of 40 units. Main thread only.
#pragma once

#include <string>

#include "shell/input_display.h"
#include "shell/input_monitors.h"

namespace vx::shell {

// The pixel of (x, y), 0..1 across the monitor: x0 + (w - 1) * x rounded
// half away from zero (likewise for y). Not clamped to the monitor; clamped
// only to the coordinate range the X protocol can carry.
struct PointerTarget {
  int x = 0;
  int y = 0;
};
PointerTarget PointerPixel(const Monitor& monitor, double x, double y);

class PointerInjector {
 public:
  static constexpr double kWheelClick = 40;
  // At most this many clicks per axis and call; a larger delta keeps only its
  // remainder below one click, so a huge delta cannot stall the main loop.
  static constexpr int kMaxClicksPerCall = 100;

  PointerInjector(InputDisplay& display, MonitorList& monitors);

  void move(double x, double y);
  // "right" is button 3, "middle" 2, anything else 1.
  void button(double x, double y, const std::string& name, bool down);
  void wheel(double x, double y, double dx, double dy);
  // Releases buttons 1 to 3 (no flush: the caller flushes once).
  void releaseButtons();
  void resetWheel() { wheelX_ = wheelY_ = 0; }

  double wheelX() const { return wheelX_; }
  double wheelY() const { return wheelY_; }

 private:
  void moveUnchecked(double x, double y);
  void clicks(double& accumulator, unsigned positiveButton, unsigned negativeButton);

  InputDisplay& display_;
  MonitorList& monitors_;
  double wheelX_ = 0;
  double wheelY_ = 0;
};

}  // namespace vx::shell
