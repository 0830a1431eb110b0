// SPDX-License-Identifier: GPL-3.0-or-later
// The top-level windows of programs a test started, as the X server sees
// them: the first viewable top-level window whose _NET_WM_PID is the
// program's, with its title and place. Header-only; include it after the
// GTK and GIO headers (Xlib's macros would clash with them). Main thread.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace vx::test {

struct TopLevel {
  Window id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
};

inline Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

inline std::optional<TopLevel> FindWindowOf(pid_t pid) {
  Display* d = XDisplay();
  Window root = DefaultRootWindow(d);
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<TopLevel> found;
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) != 0 ||
        !data)
      continue;
    long owner = *reinterpret_cast<long*>(data);
    XFree(data);
    XWindowAttributes attrs;
    if (owner != pid || !XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable) continue;
    TopLevel t{children[i], "", attrs.x, attrs.y, attrs.width, attrs.height};
    if (XGetWindowProperty(d, children[i], nameAtom, 0, 256, False, utf8, &type, &format, &n, &after, &data) == 0 &&
        data) {
      t.title.assign(reinterpret_cast<char*>(data), n);
      XFree(data);
    }
    found = t;
  }
  if (children) XFree(children);
  return found;
}

}  // namespace vx::test
