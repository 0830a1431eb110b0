#include "app/services/webrtc/gst/x11_screens.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <stdexcept>

namespace vx::webrtc::gst {

namespace {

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

std::vector<X11Screens::Monitor> X11Screens::monitors() {
  auto d = openDisplay();
  int event = 0, error = 0;
  if (!XRRQueryExtension(d.get(), &event, &error)) throw std::runtime_error("XRandR is not available");
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(d.get(), DefaultRootWindow(d.get()), True, &count);
  std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> hold(info, &XRRFreeMonitors);
  std::vector<Monitor> out;
  for (int i = 0; i < count && info; ++i) {
    Monitor m;
    char* name = info[i].name != None ? XGetAtomName(d.get(), info[i].name) : nullptr;
    m.name = name ? name : "Screen " + std::to_string(i + 1);
    if (name) XFree(name);
    m.region = CaptureRegion{info[i].x, info[i].y, info[i].width, info[i].height};
    out.push_back(std::move(m));
  }
  if (out.empty()) {
    const CaptureRegion whole = screen();
    out.push_back(Monitor{"Screen 1", whole});
  }
  return out;
}

}  // namespace vx::webrtc::gst
