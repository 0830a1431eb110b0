// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cursor_image.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>

#include "shell/png_encode.h"
#include "shell/x_handles.h"

namespace vx::shell {

CursorImageSource::CursorImageSource(InputDisplay& display, MonitorList& monitors)
    : display_(display), monitors_(monitors) {}

bool CursorImageSource::subscribe(Display* dpy) {
  if (hasXfixes_ < 0) {
    int eventBase = 0, errorBase = 0;
    hasXfixes_ = XFixesQueryExtension(dpy, &eventBase, &errorBase) ? 1 : 0;
    xfixesEvent_ = eventBase;
  }
  if (hasXfixes_ == 0) return false;
  if (!selected_) {
    XFixesSelectCursorInput(dpy, DefaultRootWindow(dpy), XFixesDisplayCursorNotifyMask);
    selected_ = true;
  }
  return true;
}

rt::Value CursorImageSource::image(std::int64_t since) {
  Display* dpy = display_.get();
  if (!dpy || !subscribe(dpy)) return {};
  // XPending does not wait when the queue is empty, so the loop takes what has arrived and ends.
  // Other event types are dropped.
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == xfixesEvent_ + XFixesCursorNotify) delivered_ = false;
  }
  if (since >= 0 && delivered_) return {};
  delivered_ = true;
  CursorImagePtr cursor(XFixesGetCursorImage(dpy));
  if (!cursor) return {};
  // A change notice can arrive although the caller already holds this serial; a negative since
  // skips the comparison.
  if ((since >= 0 && static_cast<unsigned long>(since) == cursor->cursor_serial) || cursor->width == 0 ||
      cursor->height == 0)
    return {};
  int w = cursor->width, h = cursor->height;
  auto png = EncodeRgbaPng(StraightRgba(cursor->pixels, static_cast<std::size_t>(w) * h), w, h);
  if (!png) return {};
  return rt::Map{
      {"serial", static_cast<std::int64_t>(cursor->cursor_serial)},
      {"w", w},
      {"h", h},
      {"hx", static_cast<int>(cursor->xhot)},
      {"hy", static_cast<int>(cursor->yhot)},
      {"sw", monitors_.selected().width},
      {"png", std::move(*png)},
  };
}

std::vector<std::uint8_t> CursorImageSource::StraightRgba(const unsigned long* pixels, std::size_t count) {
  std::vector<std::uint8_t> out;
  out.reserve(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned long p = pixels[i];
    unsigned a = (p >> 24) & 0xFF;
    unsigned rgb[3] = {static_cast<unsigned>((p >> 16) & 0xFF), static_cast<unsigned>((p >> 8) & 0xFF),
                       static_cast<unsigned>(p & 0xFF)};
    for (unsigned c : rgb) {
      // Undoes the premultiplication: c = 64 at a = 128 gives 64 * 255 / 128 = 127. Alpha 0 would
      // divide by zero, and the cap keeps a colour larger than its alpha within a byte.
      if (a != 0 && a != 255) c = std::min(c * 255 / a, 255u);
      out.push_back(static_cast<std::uint8_t>(c));
    }
    out.push_back(static_cast<std::uint8_t>(a));
  }
  return out;
}

}  // namespace vx::shell
