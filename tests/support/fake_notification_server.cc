// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_notification_server.h"

#include "tests/support/loop.h"

namespace vx::test {

namespace {

// Plays the desktop notification service on the session bus. The constructor exports the interface
// described here and takes the bus name; onCall() then stores what Notify shows and which IDs are
// closed, while invoke() signals an action as if the user had chosen it. Incoming calls are
// dispatched by the GLib main loop, so a test must run it for them to be handled.
constexpr const char* kXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

}  // namespace

FakeNotificationServer::FakeNotificationServer() {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus nothing is exported and no name is requested.
  if (!bus_) return;
  node_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
  // The null entries are the property getter and setter; the XML declares no properties.
  static const GDBusInterfaceVTable vtable = {&FakeNotificationServer::onCall, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, kPath, node_->interfaces[0], &vtable, this, nullptr, nullptr);
  // The REPLACE flag takes the name from a current owner only if that owner allows replacement;
  // otherwise the request waits in the queue.
  owner_ = g_bus_own_name_on_connection(
      bus_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNotificationServer*>(self)->owned_ = true; },
      nullptr, this, nullptr);
  // The name-acquired callback comes from the main loop, so owned_ cannot turn true unless the
  // loop runs here. The wait is limited to ten seconds.
  runLoopUntil([this] { return owned_; }, std::chrono::seconds(10));
}

FakeNotificationServer::~FakeNotificationServer() {
  // Undone in reverse order of setup; the connection goes last because unregistering the object
  // still uses it.
  if (owner_) g_bus_unown_name(owner_);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  if (node_) g_dbus_node_info_unref(node_);
  if (bus_) g_object_unref(bus_);
}

void FakeNotificationServer::onCall(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeNotificationServer*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The strings taken with & are borrowed from parameters and must not be freed. The action
    // iterator and the hints are owned here, hence the two releases below. GDBus checks argument
    // types against the XML before calling, so the format fits.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    // A non-zero replaces keeps that ID: 7 returns 7 and leaves next_ alone, while 0 takes the
    // next number. Either way a new entry is appended, so a replacement does not overwrite the
    // earlier one.
    Shown shown{replaces ? replaces : self->next_++, summary, body, {}};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    self->shown_.push_back(shown);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    self->closed_.push_back(id);
    // A null value sends an empty reply, which ends the caller's wait. The signal follows the
    // reply and, with no destination, goes out as a broadcast.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "NotificationClosed", g_variant_new("(uu)", id, 3u),
                                  nullptr);
  }
}

void FakeNotificationServer::invoke(std::uint32_t id, const std::string& action) {
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, "ActionInvoked",
                                g_variant_new("(us)", id, action.c_str()), nullptr);
  // Emitting only queues the signal; the flush blocks until it has been written to the bus.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

}  // namespace vx::test
