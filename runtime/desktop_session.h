// SPDX-License-Identifier: GPL-3.0-or-later
// Which kind of desktop session the program runs in, so that the host picks
// its capture, input and clipboard: an X11 session (ximagesrc, XTest), a
// GNOME Wayland session (mutter's RemoteDesktop and ScreenCast D-Bus
// interfaces, PipeWire), or another Wayland desktop (not hostable yet).
// The environment decides X11 or Wayland; on Wayland the presence of mutter's
// interfaces on the session bus decides GNOME. Main thread.
#pragma once

#include <gio/gio.h>

#include <string>

namespace vx::rt {

enum class DesktopKind { x11, gnomeWayland, otherWayland, none };
const char* desktopKindName(DesktopKind kind);

// The variables the decision reads, empty when unset.
struct DesktopEnvironment {
  std::string sessionType;     // XDG_SESSION_TYPE
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string display;         // DISPLAY
  static DesktopEnvironment fromProcess();
};

// The versions of mutter's remote-desktop interfaces (their "Version"
// property); 0 when absent.
struct MutterInterfaces {
  int remoteDesktop = 0;
  int screenCast = 0;
  bool present() const { return remoteDesktop > 0 && screenCast > 0; }
};

// XDG_SESSION_TYPE "wayland", or no session type with a Wayland display and
// no X display, is Wayland; otherwise a session type "x11" or an X display
// is X11 (an X client under XWayland says "wayland" and is not). Wayland
// with both interfaces present is GNOME Wayland.
DesktopKind classifyDesktop(const DesktopEnvironment& env, const MutterInterfaces& mutter);
bool isWayland(const DesktopEnvironment& env);

// Reads both versions on `bus` (a blocking call of at most `timeoutMs`
// each); zeros when the names are not there.
MutterInterfaces probeMutterInterfaces(GDBusConnection* bus, int timeoutMs = 2000);

// The session bus's address ("" when there is none).
std::string sessionBusAddress();
// A connection of its own to the bus at `address` (nullptr when that fails),
// which never ends the program when the bus goes away. The caller owns it.
GDBusConnection* openBusConnection(const std::string& address);

// The process's desktop, decided once: the environment, and on Wayland the
// session bus's answer.
DesktopKind processDesktopKind();

}  // namespace vx::rt
