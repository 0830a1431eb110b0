// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>

namespace vx::shell {
namespace {

// Root coordinates travel as 16-bit values: anything beyond would wrap.
int toCoordinate(double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

// The last pixel is width - 1, so x = 1 stays on the monitor: with m.x = 1920 and width 1920 it
// gives 3839, and x = 0.5 gives 1920 + 960 = 2880.
PointerTarget PointerPixel(const Monitor& m, double x, double y) {
  double px = m.x + std::round((m.width - 1.0) * x);
  double py = m.y + std::round((m.height - 1.0) * y);
  return {toCoordinate(px), toCoordinate(py)};
}

PointerInjector::PointerInjector(InputDisplay& display, MonitorList& monitors)
    : display_(display), monitors_(monitors) {}

// Callers check canInject() first; this method does not.
void PointerInjector::moveUnchecked(double x, double y) {
  Display* dpy = display_.get();
  PointerTarget t = PointerPixel(monitors_.selected(), x, y);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), t.x, t.y, CurrentTime);
  XFlush(dpy);
}

void PointerInjector::move(double x, double y) {
  if (!display_.canInject()) return;
  moveUnchecked(x, y);
}

void PointerInjector::button(double x, double y, const std::string& name, bool down) {
  if (!display_.canInject()) return;
  // The move goes first so that the button event happens at the given position.
  moveUnchecked(x, y);
  unsigned b = name == "right" ? 3 : name == "middle" ? 2 : 1;
  Display* dpy = display_.get();
  XTestFakeButtonEvent(dpy, b, down ? True : False, CurrentTime);
  XFlush(dpy);
}

void PointerInjector::wheel(double x, double y, double dx, double dy) {
  if (!display_.canInject()) return;
  moveUnchecked(x, y);
  // Deltas add up across calls, so small ones still reach a click in the end; resetWheel() drops
  // what is left.
  wheelX_ += dx;
  wheelY_ += dy;
  // Vertical clicks all go before the horizontal ones.
  clicks(wheelY_, 5, 4);
  clicks(wheelX_, 7, 6);
}

// Sends a press and release for each full 40 units and leaves the signed rest in acc: 100 gives
// two clicks and keeps 20, -50 gives one negative click and keeps -10.
void PointerInjector::clicks(double& acc, unsigned positiveButton, unsigned negativeButton) {
  Display* dpy = display_.get();
  int sent = 0;
  while (std::fabs(acc) >= kWheelClick) {
    if (sent == kMaxClicksPerCall) {
      // fmod keeps the sign and drops whole clicks: from 4130, 100 clicks leave 130, which becomes
      // 10.
      acc = std::fmod(acc, kWheelClick);
      break;
    }
    unsigned b = acc > 0 ? positiveButton : negativeButton;
    XTestFakeButtonEvent(dpy, b, True, CurrentTime);
    XFlush(dpy);
    XTestFakeButtonEvent(dpy, b, False, CurrentTime);
    XFlush(dpy);
    acc += acc > 0 ? -kWheelClick : kWheelClick;
    ++sent;
  }
}

void PointerInjector::releaseButtons() {
  Display* dpy = display_.get();
  // Wheel buttons need no release here, since clicks() releases each one right after its press.
  for (unsigned b = 1; b <= 3; ++b) XTestFakeButtonEvent(dpy, b, False, CurrentTime);
}

}  // namespace vx::shell
