// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/screen_change_gate.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace vx::webrtc::gst {

// Decides frame by frame whether a capture moves on to the encoder. For each frame the gate
// empties its X event queue, compares the pointer position if asked to, and hands the outcome with
// the key frame request to this policy, which remembers just the times of the last change and the
// last passed frame. Without X state the policy is not consulted at all.
bool ScreenChangeGate::Policy::pass(std::int64_t nowMicros, bool changed, bool keyFrame) {
  // The first frame counts as a change: the picture has to be built.
  if (changed || !lastChange_) lastChange_ = nowMicros;
  // With the last change at 0 and frames passing up to 500000, a still screen's next frame passes
  // at 1500000.
  const bool pass =
      keyFrame || nowMicros - *lastChange_ <= kTailMicros || !lastPassed_ || nowMicros - *lastPassed_ >= kRefreshMicros;
  if (pass) lastPassed_ = nowMicros;
  return pass;
}

struct ScreenChangeGate::X {
  Display* display = nullptr;
  Damage damage = 0;
  int eventBase = 0;
  bool watchPointer = false;
  int pointerX = -1, pointerY = -1;

  // The damage object belongs to the connection, so it goes before the display closes.
  ~X() {
    if (damage) XDamageDestroy(display, damage);
    if (display) XCloseDisplay(display);
  }
};

std::shared_ptr<ScreenChangeGate> ScreenChangeGate::open(bool watchPointer) {
  auto x = std::make_unique<X>();
  x->watchPointer = watchPointer;
  x->display = XOpenDisplay(nullptr);
  int errorBase = 0;
  if (!x->display || !XDamageQueryExtension(x->display, &x->eventBase, &errorBase)) {
    x.reset();
  } else {
    x->damage = XDamageCreate(x->display, DefaultRootWindow(x->display), XDamageReportNonEmpty);
    XFlush(x->display);
  }
  return std::shared_ptr<ScreenChangeGate>(new ScreenChangeGate(std::move(x)));
}

ScreenChangeGate::ScreenChangeGate(std::unique_ptr<X> x) : x_(std::move(x)) {}
ScreenChangeGate::~ScreenChangeGate() = default;

bool ScreenChangeGate::changed() {
  bool changed = false;
  while (XPending(x_->display) > 0) {
    XEvent e;
    XNextEvent(x_->display, &e);
    if (e.type == x_->eventBase + XDamageNotify) changed = true;
  }
  // Re-arms the report: the next drawing sends one notification again.
  if (changed) XDamageSubtract(x_->display, x_->damage, None, None);
  if (x_->watchPointer) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (XQueryPointer(x_->display, DefaultRootWindow(x_->display), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
        (rx != x_->pointerX || ry != x_->pointerY)) {
      x_->pointerX = rx;
      x_->pointerY = ry;
      changed = true;
    }
  }
  XFlush(x_->display);
  return changed;
}

bool ScreenChangeGate::pass(std::int64_t nowMicros) {
  if (!x_) return true;
  // The exchange reads and clears the request in one step, so one request forces one frame and a
  // later one waits for the next frame.
  return policy_.pass(nowMicros, changed(), keyFrame_.exchange(false));
}

}  // namespace vx::webrtc::gst
