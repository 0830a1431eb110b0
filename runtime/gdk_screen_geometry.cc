// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/gdk_screen_geometry.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace vx::rt {

std::vector<DisplayInfo> GdkScreenGeometry::displays() const {
  std::vector<DisplayInfo> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    DisplayInfo info;
    // The id is the monitor's current index, so it may name another monitor once one is added or
    // removed.
    info.id = std::to_string(i);
    const char* model = gdk_monitor_get_model(monitor);
    // GDK may give no model, and a std::string must not be built from null.
    info.name = model ? model : "";
    GdkRectangle r{};
    gdk_monitor_get_geometry(monitor, &r);
    info.bounds = Rect{r.x, r.y, r.width, r.height};
    gdk_monitor_get_workarea(monitor, &r);
    info.workArea = Rect{r.x, r.y, r.width, r.height};
    info.scaleFactor = gdk_monitor_get_scale_factor(monitor);
    info.primary = gdk_monitor_is_primary(monitor);
    result.push_back(std::move(info));
  }
  return result;
}

std::optional<DisplayInfo> GdkScreenGeometry::primaryDisplay() const {
  auto all = displays();
  if (all.empty()) return std::nullopt;
  auto it = std::find_if(all.begin(), all.end(), [](const DisplayInfo& d) { return d.primary; });
  // With no monitor flagged as primary, the first one listed stands in.
  return it != all.end() ? *it : all.front();
}

Point GdkScreenGeometry::cursorPosition() const {
  Point p;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return p;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer) gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
  return p;
}

}  // namespace vx::rt
