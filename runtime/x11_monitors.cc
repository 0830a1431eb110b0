// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace vx::rt {

namespace {

struct MonitorsFree {
  void operator()(XRRMonitorInfo* m) const { XRRFreeMonitors(m); }
};

}  // namespace

std::vector<X11Monitor> readX11Monitors(Display* display) {
  std::vector<X11Monitor> out;
  if (!display) return out;
  int event = 0, error = 0;
  // The query demands both output arguments, though only its result matters here.
  if (XRRQueryExtension(display, &event, &error)) {
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, MonitorsFree> infos(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    for (int i = 0; infos && i < count; ++i) {
      const XRRMonitorInfo& m = infos.get()[i];
      // Names count from one, so index 0 becomes "Screen 1"; this stays when the monitor has no
      // name atom or the atom cannot be read.
      X11Monitor monitor{"Screen " + std::to_string(i + 1), m.x, m.y, m.width, m.height, m.primary != 0};
      if (m.name != None) {
        if (char* name = XGetAtomName(display, m.name)) {
          monitor.name = name;
          XFree(name);
        }
      }
      out.push_back(std::move(monitor));
    }
  }
  if (out.empty()) {
    const int screen = DefaultScreen(display);
    out.push_back({"Screen 1", 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), true});
  }
  return out;
}

}  // namespace vx::rt
