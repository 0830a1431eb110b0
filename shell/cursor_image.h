// SPDX-License-Identifier: GPL-3.0-or-later
// The current cursor image (`CursorImage`) through XFixes, answered only when
// it changed since the caller's serial: a cursor-change notification clears
// the image-delivered flag, and a caller with a serial gets nothing while the
// flag is set. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/channel_value.h"
#include "shell/input_display.h"
#include "shell/input_monitors.h"

namespace vx::shell {

class CursorImageSource {
 public:
  CursorImageSource(InputDisplay& display, MonitorList& monitors);

  // A map "serial", "w", "h", "hx", "hy", "sw", "png", or null. `since` is
  // the serial the caller has; negative forces a fresh image.
  rt::Value image(std::int64_t since);

  // Premultiplied ARGB pixels (one per unsigned long, as XFixes gives them)
  // as straight RGBA bytes.
  static std::vector<std::uint8_t> StraightRgba(const unsigned long* pixels, std::size_t count);

 private:
  bool subscribe(_XDisplay* dpy);

  InputDisplay& display_;
  MonitorList& monitors_;
  int hasXfixes_ = -1;  // -1 not probed yet
  bool selected_ = false;
  int xfixesEvent_ = 0;
  bool delivered_ = false;
};

}  // namespace vx::shell
