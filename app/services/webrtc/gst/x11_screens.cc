// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/x11_screens.h"

#include <X11/Xlib.h>

#include <memory>
#include <stdexcept>

namespace vx::webrtc::gst {

namespace {

// Answers questions about the X screen, each over a connection that this deleter closes when its
// owning pointer goes, also on an exception. A display that cannot be opened throws before
// anything is read.
struct DisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

DisplayPtr openDisplay() {
  DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) throw std::runtime_error("cannot open the X display");
  return d;
}

}  // namespace

CaptureRegion X11Screens::screen() {
  auto d = openDisplay();
  const int s = DefaultScreen(d.get());
  return CaptureRegion{0, 0, DisplayWidth(d.get(), s), DisplayHeight(d.get(), s)};
}

// The temporary connection lives until the full expression ends, so it stays open during the read.
std::vector<rt::X11Monitor> X11Screens::monitors() { return rt::readX11Monitors(openDisplay().get()); }

CaptureRegion X11Screens::regionOf(const rt::X11Monitor& m) { return CaptureRegion{m.x, m.y, m.width, m.height}; }

}  // namespace vx::webrtc::gst
