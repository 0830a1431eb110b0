// SPDX-License-Identifier: GPL-3.0-or-later
// The tray facility as a desktop's tray host sees it: a private session bus
// with a stand-in StatusNotifierWatcher, to which the indicator registers
// its item; the item's icon and status and the exported menu (labels,
// enabled flags, check marks) are read back over the bus, and a click sent
// the way a tray host sends it reports the item's key.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/ayatana_tray.h"
#include "tests/support/loop.h"

namespace vx::rt {
namespace {

using namespace std::chrono_literals;
using Kind = TrayMenuItem::Kind;

// Plays the desktop side of the tray protocol on a private session bus. The fixture owns the
// watcher name on a separate connection and notes the bus name and item that the indicator
// registers; the test then reads the item's properties and menu layout by D-Bus calls and sends a
// click event back. The order matters: bus first, then GTK, then the watcher, then the tray. Item
// and host share one thread, so each call turns the main loop until its reply arrives. The XML
// below declares what GDBus lets callers use on the watcher object.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

// A tray host's watcher: records who registered which item.
struct Watcher {
  std::string sender;
  std::string item;

  // Handles both declared methods. Only the item registration is recorded, but each call gets an
  // empty reply, as a caller would otherwise wait until its timeout.
  static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      // The "&s" format borrows the string from the parameters, so it is copied into the member
      // before the call ends.
      const gchar* item = nullptr;
      g_variant_get(params, "(&s)", &item);
      // This is the caller's unique bus name. Later calls go to it, so they reach the process that
      // registered the item.
      self->sender = sender;
      self->item = item;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                         gpointer) {
    // Tells the indicator that a host is there to show its item.
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // The remaining declared property is an array of strings, and an empty one is a valid answer
    // of that type.
    return g_variant_new_strv(nullptr, 0);
  }
};

class AyatanaTrayWatcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The bus must exist before anything in the process connects to one.
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    // Bringing the test bus up unsets DISPLAY (against bus autolaunch).
    std::string display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    // Starting the test bus also points the session bus address in the environment at it, so the
    // tray's own connection lands there and not on the user's session.
    g_test_dbus_up(bus_);
    if (!display.empty()) g_setenv("DISPLAY", display.c_str(), TRUE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  void SetUp() override {
    // The host has a connection of its own, as a separate process would.
    conn_ = g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, nullptr);
    // Everything below uses this connection, so setup stops here if the bus cannot be reached.
    ASSERT_NE(conn_, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&Watcher::onCall, &Watcher::onGet, nullptr, {}};
    // The object is registered before the name is claimed, so whoever sees the name appear finds
    // the object ready to answer. The address of watcher_ is kept as callback data and must stay
    // valid until the object is unregistered.
    registration_ = g_dbus_connection_register_object(conn_, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                                      &watcher_, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can be released.
    g_dbus_node_info_unref(node);
    owner_ = g_bus_own_name_on_connection(conn_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                          nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Undoes the setup in reverse: first the name, then the object behind it, then the connection
    // both depend on.
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(conn_, registration_);
    g_object_unref(conn_);
  }

  // A call on the registered item's owner; the reply, or null on error.
  // Asynchronous: the item answers from this thread's main loop.
  GVariant* call(const std::string& path, const char* iface, const char* method, GVariant* args,
                 const char* replyType) {
    // Lives on this stack frame while the callback writes to it through a raw pointer. That works
    // because the D-Bus call gives up after 5000 ms and the loop below waits up to 10 s, so even
    // an unanswered call completes before the frame ends.
    struct Pending {
      bool done = false;
      GVariant* reply = nullptr;
      std::string error;
    } pending;
    g_dbus_connection_call(
        conn_, watcher_.sender.c_str(), path.c_str(), iface, method, args, G_VARIANT_TYPE(replyType),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* error = nullptr;
          // On failure this returns null and sets the error, so reply stays null and the message
          // is kept for the report.
          p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (error) {
            p->error = error->message;
            g_error_free(error);
          }
          p->done = true;
        },
        &pending);
    test::runLoopUntil([&] { return pending.done; }, 10s);
    // Records the failure without stopping the test, so callers must check for null. A reply that
    // is not null belongs to the caller, who must unref it.
    if (!pending.error.empty()) ADD_FAILURE() << method << ": " << pending.error;
    return pending.reply;
  }
  // Reads one string property of the item. Get wraps its result in a variant, which is unpacked
  // here; a failed call gives an empty string, with the failure already recorded.
  std::string itemProperty(const std::string& path, const char* name) {
    GVariant* reply = call(path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
    if (!reply) return "";
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Copied before the unrefs, because the returned characters belong to the variant.
    std::string out = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return out;
  }

  // Shared by the whole suite, unlike the members below, which each test sets up anew.
  static inline GTestDBus* bus_ = nullptr;
  GDBusConnection* conn_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  Watcher watcher_;
};

// One menu entry as read from the bus. The defaults stand for properties the exporter leaves out:
// in dbusmenu an entry without "enabled" is enabled, and a toggle state of -1 means none was sent.
struct Exported {
  int id;
  std::string label;
  bool enabled = true;
  std::string toggleType;
  int toggleState = -1;
  std::string type;
};

TEST_F(AyatanaTrayWatcher, RegistersItsItemAndExportsTheMenuThatAHostClicks) {
  // Built in the test body, after the setup has put the watcher in place, and gone before the
  // teardown removes it.
  AyatanaTray tray("vexel-watcher-test", VX_BIN_DIR "/lib");
  std::vector<std::string> clicks;
  auto listening = tray.onMenuItemClick([&](const std::string& key) { clicks.push_back(key); });
  tray.setIcon("vexel-tray");
  tray.setContextMenu({
      {"status", "Ready to receive connections", Kind::Normal, false, true},
      {"", "", Kind::Separator, false, true},
      {"open", "Open Vexel", Kind::Normal, false, false},
      {"incoming", "Accept incoming connections", Kind::Checkbox, true, false},
  });
  // Registration happens over the bus, so the main loop must turn before the watcher hears of the
  // item.
  ASSERT_TRUE(test::runLoopUntil([&] { return !watcher_.item.empty(); }, 10s)) << "the item never registered";

  // The item registers by object path (or by its bus name, then at the usual path).
  std::string path = watcher_.item[0] == '/' ? watcher_.item : "/StatusNotifierItem";
  EXPECT_EQ(itemProperty(path, "IconName"), "vexel-tray");
  EXPECT_EQ(itemProperty(path, "IconThemePath"), VX_BIN_DIR "/lib/icons");
  // The status is "Active" because a menu was set; the item is passive until then.
  EXPECT_EQ(itemProperty(path, "Status"), "Active");
  std::string menuPath;
  {
    GVariant* reply = call(path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), "(v)");
    // Without a reply there is no menu path, and every later step needs one.
    ASSERT_NE(reply, nullptr);
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    menuPath = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
  }

  // The layout a host draws: the root's children with their properties.
  std::vector<Exported> items;
  // Asks again until all four entries are there, since the exported menu may lag behind
  // setContextMenu. Each try makes a full call, which runs the main loop inside this one.
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        // Each try starts from an empty list, so entries from an incomplete earlier layout are not
        // counted twice.
        items.clear();
        // Parent 0 is the root, depth -1 asks for all levels, and an empty name list asks for all
        // properties. The reply holds a revision number and then the root as id, properties and
        // children.
        GVariant* layout = call(menuPath, "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
        // A failed call ends the wait at once; the list is empty then, so the size check after the
        // loop fails.
        if (!layout) return true;
        GVariant* root = g_variant_get_child_value(layout, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
          // Each child is boxed in a variant and must be opened before its id and properties can
          // be read.
          GVariant* boxed = g_variant_get_child_value(children, i);
          GVariant* child = g_variant_get_variant(boxed);
          Exported e;
          GVariant* props = nullptr;
          g_variant_get_child(child, 0, "i", &e.id);
          props = g_variant_get_child_value(child, 1);
          const gchar* s = nullptr;
          // The lookup writes a gboolean, which is wider than a C++ bool, so e.enabled cannot be
          // its target directly.
          gboolean b = TRUE;
          gint32 n = 0;
          // The "&s" strings point into props and are copied into the entry before props is
          // released. A missing key leaves the entry's default in place.
          if (g_variant_lookup(props, "label", "&s", &s)) e.label = s;
          if (g_variant_lookup(props, "enabled", "b", &b)) e.enabled = b;
          if (g_variant_lookup(props, "toggle-type", "&s", &s)) e.toggleType = s;
          if (g_variant_lookup(props, "toggle-state", "i", &n)) e.toggleState = n;
          if (g_variant_lookup(props, "type", "&s", &s)) e.type = s;
          items.push_back(e);
          g_variant_unref(props);
          g_variant_unref(child);
          g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);
        return items.size() == 4;
      },
      5s));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Ready to receive connections");
  EXPECT_FALSE(items[0].enabled);
  // The separator is known by its type property, not by its label.
  EXPECT_EQ(items[1].type, "separator");
  EXPECT_EQ(items[2].label, "Open Vexel");
  EXPECT_TRUE(items[2].enabled);
  EXPECT_EQ(items[3].label, "Accept incoming connections");
  EXPECT_EQ(items[3].toggleType, "checkmark");
  EXPECT_EQ(items[3].toggleState, 1);

  // The host's click on "Open Vexel".
  GVariant* reply = call(menuPath, "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", items[2].id, "clicked", g_variant_new_int32(0), 0u), "()");
  if (reply) g_variant_unref(reply);
  // The reply to the event and the report of the click need not come together, so the loop turns
  // until the key arrives.
  ASSERT_TRUE(test::runLoopUntil([&] { return !clicks.empty(); }, 5s));
  EXPECT_EQ(clicks, (std::vector<std::string>{"open"}));

  // Takes the tray down while the bus and the watcher are still up.
  tray.destroy();
}

}  // namespace
}  // namespace vx::rt
