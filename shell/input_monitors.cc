#include "shell/input_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "shell/x_handles.h"

namespace vx::shell {

MonitorList::MonitorList(InputDisplay& display, Clock clock)
    : display_(display), clock_(std::move(clock)) {}

const std::vector<Monitor>& MonitorList::monitors() {
  if (cache_.empty() || clock_() - readAt_ > kMaxAgeMicros) read();
  return cache_;
}

void MonitorList::read() {
  readAt_ = clock_();
  cache_.clear();
  Display* dpy = display_.get();
  if (!dpy) return;
  int count = 0;
  MonitorInfoPtr infos(XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count));
  if (infos) {
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& m = infos.get()[i];
      cache_.push_back({m.x, m.y, m.width, m.height, m.primary != 0});
    }
  }
  if (cache_.empty()) {
    int screen = DefaultScreen(dpy);
    cache_.push_back({0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen), true});
  }
}

Monitor MonitorList::selected() {
  const std::vector<Monitor>& list = monitors();
  if (list.empty()) return {0, 0, 0, 0, true};
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= list.size()) selected_ = 0;
  return list[static_cast<std::size_t>(selected_)];
}

}  // namespace vx::shell
