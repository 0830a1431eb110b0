// SPDX-License-Identifier: GPL-3.0-or-later
// Owning holders for the C handles of Xlib, its extensions and GLib that the
// input channel uses, so that every early return frees what it got.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace vx::shell {

// Anything Xlib hands out to be released with XFree (keysym arrays, cursor images).
struct XFreer {
  void operator()(void* p) const { XFree(p); }
};
template <typename T>
using XFreePtr = std::unique_ptr<T, XFreer>;
using KeySymArrayPtr = XFreePtr<KeySym>;
using CursorImagePtr = XFreePtr<XFixesCursorImage>;

struct MonitorsFreer {
  void operator()(XRRMonitorInfo* m) const { XRRFreeMonitors(m); }
};
using MonitorInfoPtr = std::unique_ptr<XRRMonitorInfo, MonitorsFreer>;

struct XkbKeyboardFreer {
  void operator()(XkbDescPtr d) const { XkbFreeKeyboard(d, 0, True); }
};
using XkbDescHolder = std::unique_ptr<XkbDescRec, XkbKeyboardFreer>;

// Adopts one reference of a GObject.
struct GObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFreer {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFreer>;

struct GFreer {
  void operator()(gpointer p) const { g_free(p); }
};
template <typename T>
using GMallocPtr = std::unique_ptr<T, GFreer>;

struct GStrvFreer {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFreer>;

}  // namespace vx::shell
