// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/desktop_session.h"

#include <cstdlib>

#include "base/gobject_ptr.h"

namespace vx::rt {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

int versionOf(GDBusConnection* bus, const char* name, const char* path, const char* iface, int timeoutMs) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", iface, "Version"), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return 0;
  }
  GVariant* inner = nullptr;
  g_variant_get(reply, "(v)", &inner);
  int version = g_variant_is_of_type(inner, G_VARIANT_TYPE_INT32) ? g_variant_get_int32(inner) : 0;
  g_variant_unref(inner);
  g_variant_unref(reply);
  return version;
}

}  // namespace

const char* desktopKindName(DesktopKind kind) {
  switch (kind) {
    case DesktopKind::x11:
      return "x11";
    case DesktopKind::gnomeWayland:
      return "gnome-wayland";
    case DesktopKind::otherWayland:
      return "wayland";
    case DesktopKind::none:
      break;
  }
  return "none";
}

DesktopEnvironment DesktopEnvironment::fromProcess() {
  return DesktopEnvironment{env("XDG_SESSION_TYPE"), env("WAYLAND_DISPLAY"), env("DISPLAY")};
}

bool isWayland(const DesktopEnvironment& e) {
  if (e.sessionType == "wayland") return true;
  return e.sessionType.empty() && !e.waylandDisplay.empty() && e.display.empty();
}

DesktopKind classifyDesktop(const DesktopEnvironment& e, const MutterInterfaces& mutter) {
  if (isWayland(e)) return mutter.present() ? DesktopKind::gnomeWayland : DesktopKind::otherWayland;
  if (e.sessionType == "x11" || !e.display.empty()) return DesktopKind::x11;
  return DesktopKind::none;
}

MutterInterfaces probeMutterInterfaces(GDBusConnection* bus, int timeoutMs) {
  MutterInterfaces out;
  if (!bus) return out;
  out.remoteDesktop = versionOf(bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                "org.gnome.Mutter.RemoteDesktop", timeoutMs);
  out.screenCast = versionOf(bus, "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                             "org.gnome.Mutter.ScreenCast", timeoutMs);
  return out;
}

std::string sessionBusAddress() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  std::string out = address ? address : "";
  g_free(address);
  return out;
}

GDBusConnection* openBusConnection(const std::string& address) {
  if (address.empty()) return nullptr;
  GError* error = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_clear_error(&error);
  if (c) g_dbus_connection_set_exit_on_close(c, FALSE);
  return c;
}

DesktopKind processDesktopKind() {
  static const DesktopKind kind = [] {
    const DesktopEnvironment e = DesktopEnvironment::fromProcess();
    MutterInterfaces mutter;
    if (isWayland(e)) {
      // A connection of its own, closed after: the shared one would end the
      // program if the bus went away.
      auto bus = GObjectPtr<GDBusConnection>::adopt(openBusConnection(sessionBusAddress()));
      mutter = probeMutterInterfaces(bus.get());
      if (bus) g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    }
    return classifyDesktop(e, mutter);
  }();
  return kind;
}

}  // namespace vx::rt
