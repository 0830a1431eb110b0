// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/mutter_host.h"

#include <utility>

#include "runtime/desktop_session.h"

namespace vx::rt {

namespace {

constexpr int kDisplayConfigTimeoutMs = 2000;

struct CurrentMode {
  int width = 0;
  int height = 0;
  std::string name;
};

// The connector's current mode and its vendor/product, from the physical
// monitors list a((ssss)a(siiddada{sv})a{sv}).
CurrentMode currentModeOf(GVariant* monitors, const std::string& connector) {
  CurrentMode out;
  GVariantIter it;
  g_variant_iter_init(&it, monitors);
  GVariant* monitor = nullptr;
  while ((monitor = g_variant_iter_next_value(&it))) {
    const gchar *conn = nullptr, *vendor = nullptr, *product = nullptr, *serial = nullptr;
    GVariant* modes = nullptr;
    g_variant_get_child(monitor, 0, "(&s&s&s&s)", &conn, &vendor, &product, &serial);
    if (conn && connector == conn) {
      out.name = std::string(vendor ? vendor : "") + (product && *product ? std::string(" ") + product : "");
      modes = g_variant_get_child_value(monitor, 1);
      GVariantIter mi;
      g_variant_iter_init(&mi, modes);
      GVariant* mode = nullptr;
      while ((mode = g_variant_iter_next_value(&mi))) {
        gint32 w = 0, h = 0;
        g_variant_get_child(mode, 1, "i", &w);
        g_variant_get_child(mode, 2, "i", &h);
        GVariant* props = g_variant_get_child_value(mode, 6);
        gboolean current = FALSE;
        g_variant_lookup(props, "is-current", "b", &current);
        g_variant_unref(props);
        g_variant_unref(mode);
        if (current) {
          out.width = w;
          out.height = h;
          break;
        }
      }
      g_variant_unref(modes);
    }
    g_variant_unref(monitor);
  }
  return out;
}

}  // namespace

std::vector<MutterMonitor> parseMutterDisplayState(GVariant* state) {
  std::vector<MutterMonitor> out;
  if (!state ||
      !g_variant_is_of_type(state, G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")))
    return out;
  GVariant* monitors = g_variant_get_child_value(state, 1);
  GVariant* logical = g_variant_get_child_value(state, 2);
  GVariantIter it;
  g_variant_iter_init(&it, logical);
  GVariant* lm = nullptr;
  while ((lm = g_variant_iter_next_value(&it))) {
    gint32 x = 0, y = 0;
    gboolean primary = FALSE;
    g_variant_get_child(lm, 0, "i", &x);
    g_variant_get_child(lm, 1, "i", &y);
    g_variant_get_child(lm, 4, "b", &primary);
    GVariant* members = g_variant_get_child_value(lm, 5);
    if (g_variant_n_children(members) > 0) {
      const gchar* connector = nullptr;
      g_variant_get_child(members, 0, "(&s&s&s&s)", &connector, nullptr, nullptr, nullptr);
      MutterMonitor m;
      m.connector = connector ? connector : "";
      const CurrentMode mode = currentModeOf(monitors, m.connector);
      m.name = mode.name.empty() || mode.name == " " ? m.connector : mode.name;
      m.x = x;
      m.y = y;
      m.width = mode.width;
      m.height = mode.height;
      m.primary = primary;
      if (!m.connector.empty() && m.width > 0 && m.height > 0) out.push_back(std::move(m));
    }
    g_variant_unref(members);
    g_variant_unref(lm);
  }
  g_variant_unref(logical);
  g_variant_unref(monitors);
  return out;
}

std::shared_ptr<MutterHost> MutterHost::forProcess() {
  static std::shared_ptr<MutterHost> host =
      processDesktopKind() == DesktopKind::gnomeWayland ? std::make_shared<MutterHost>(sessionBusAddress()) : nullptr;
  return host;
}

MutterHost::MutterHost(std::string busAddress) : busAddress_(std::move(busAddress)) {}

std::vector<MutterMonitor> MutterHost::monitors() {
  if (!bus_) bus_ = GObjectPtr<GDBusConnection>::adopt(openBusConnection(busAddress_));
  if (!bus_) return {};
  GError* error = nullptr;
  GVariant* state = g_dbus_connection_call_sync(
      bus_.get(), "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
      "GetCurrentState", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kDisplayConfigTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  auto out = parseMutterDisplayState(state);
  if (state) g_variant_unref(state);
  return out;
}

std::shared_ptr<MutterRemoteSession> MutterHost::open(const std::string& connector, MutterRemoteSession::Cursor cursor,
                                                      MutterRemoteSession::Started done) {
  std::erase_if(sessions_, [](const auto& w) { return w.expired(); });
  auto session = MutterRemoteSession::start(busAddress_, connector, cursor, std::move(done));
  sessions_.push_back(session);
  return session;
}

std::shared_ptr<MutterRemoteSession> MutterHost::inputSession(const std::string& connector) {
  std::shared_ptr<MutterRemoteSession> newest;
  std::shared_ptr<MutterRemoteSession> matching;
  for (const auto& w : sessions_) {
    auto s = w.lock();
    if (!s || !s->live()) continue;
    newest = s;
    if (s->connector() == connector) matching = s;
  }
  return matching ? matching : newest;
}

}  // namespace vx::rt
