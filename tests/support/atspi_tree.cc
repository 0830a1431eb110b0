// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/atspi_tree.h"

#include <gio/gio.h>

#include "tests/support/loop.h"

namespace vx::test {

namespace {

// Applies to each single call. A walk makes several calls per node, so a program that hangs can
// cost this time more than once.
constexpr int kCallLimitMs = 5000;
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// Bits of the state set (AtspiStateType).
constexpr unsigned kSensitive = 24;
constexpr unsigned kShowing = 25;

// The accessibility bus of this session, opened once.
std::shared_ptr<GDBusConnection> a11yBus() {
  // Only a successful connection is kept. After a failure the next call tries again, which
  // application() relies on while the bus is still starting.
  static std::shared_ptr<GDBusConnection> bus;
  if (bus) return bus;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!session) return nullptr;
  // The session bus only tells the address of the accessibility bus, which is a bus of its own and
  // needs a second connection.
  GVariant* reply =
      g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, nullptr);
  g_object_unref(session);
  if (!reply) return nullptr;
  const gchar* address = nullptr;
  // The address is borrowed from the reply, so the reply may be released only after the connection
  // has been made.
  g_variant_get(reply, "(&s)", &address);
  // The message bus flag makes GIO register with the bus; without it the connection gets no name
  // there and calls to other programs cannot be routed.
  GDBusConnection* c =
      g_dbus_connection_new_for_address_sync(address,
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, nullptr);
  g_variant_unref(reply);
  if (!c) return nullptr;
  bus = std::shared_ptr<GDBusConnection>(c, [](GDBusConnection* p) { g_object_unref(p); });
  return bus;
}

// Returns a reply the caller must release, or null on any error. GIO also treats a reply of
// another type as an error, so callers can unpack a non-null reply without checking its type.
// Floating arguments are consumed.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path, const char* iface,
               const char* method, GVariant* args, const char* replyType) {
  return g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), iface, method, args, G_VARIANT_TYPE(replyType),
                                     G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, nullptr);
}

// The strings are borrowed from the list and copied into the result, so the caller may release the
// list afterwards. The iterator has to be freed here.
std::vector<std::pair<std::string, std::string>> readRefs(GVariant* list) {
  std::vector<std::pair<std::string, std::string>> out;
  GVariantIter* it = nullptr;
  g_variant_get(list, "(a(so))", &it);
  const gchar* n = nullptr;
  const gchar* p = nullptr;
  while (g_variant_iter_next(it, "(&s&o)", &n, &p)) out.emplace_back(n, p);
  g_variant_iter_free(it);
  return out;
}

}  // namespace

AtspiNode::AtspiNode(std::shared_ptr<GDBusConnection> bus, std::string name, std::string path)
    : bus_(std::move(bus)), name_(std::move(name)), path_(std::move(path)) {}

// The text is copied before the reply that owns it is released.
std::string AtspiNode::role() const {
  if (!bus_) return "";
  GVariant* r = call(bus_.get(), name_, path_, kAccessible, "GetRoleName", nullptr, "(s)");
  if (!r) return "";
  const gchar* s = nullptr;
  g_variant_get(r, "(&s)", &s);
  std::string out = s;
  g_variant_unref(r);
  return out;
}

// The name is a D-Bus property and arrives wrapped in a variant. Unwrapping gives a second
// reference, so both are released. A value that is not a string counts as empty.
std::string AtspiNode::name() const {
  if (!bus_) return "";
  GVariant* r = call(bus_.get(), name_, path_, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", kAccessible, "Name"), "(v)");
  if (!r) return "";
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  std::string out = g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ? g_variant_get_string(v, nullptr) : "";
  g_variant_unref(v);
  g_variant_unref(r);
  return out;
}

// Asks for the text from offset 0 to -1, which stands for its end. When the call fails, as for an
// object without the Text interface, the name is used; a text that is merely empty is returned as
// it is.
std::string AtspiNode::text() const {
  if (!bus_) return "";
  GVariant* r = call(bus_.get(), name_, path_, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)");
  if (!r) return name();
  const gchar* s = nullptr;
  g_variant_get(r, "(&s)", &s);
  std::string out = s;
  g_variant_unref(r);
  return out;
}

namespace {
// The set comes as 32-bit words, lowest bits first: bit 25 is in word 0 at shift 25, bit 32 would
// be in word 1 at shift 0. The bit must be below 64. Words missing from the reply stay 0, and a
// failed call reads as a bit not set.
bool stateBit(const std::shared_ptr<GDBusConnection>& bus, const std::string& name, const std::string& path,
              unsigned bit) {
  if (!bus) return false;
  GVariant* r = call(bus.get(), name, path, kAccessible, "GetState", nullptr, "(au)");
  if (!r) return false;
  GVariantIter* it = nullptr;
  g_variant_get(r, "(au)", &it);
  guint32 words[2] = {0, 0};
  guint32 w = 0;
  for (int i = 0; i < 2 && g_variant_iter_next(it, "u", &w); ++i) words[i] = w;
  g_variant_iter_free(it);
  g_variant_unref(r);
  return (words[bit / 32] >> (bit % 32)) & 1u;
}
}  // namespace

bool AtspiNode::showing() const { return stateBit(bus_, name_, path_, kShowing); }
bool AtspiNode::enabled() const { return stateBit(bus_, name_, path_, kSensitive); }

std::optional<AtspiNode::Box> AtspiNode::box() const {
  if (!bus_) return std::nullopt;
  GVariant* r =
      call(bus_.get(), name_, path_, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", 0u), "((iiii))");
  if (!r) return std::nullopt;
  Box b;
  g_variant_get(r, "((iiii))", &b.x, &b.y, &b.width, &b.height);
  g_variant_unref(r);
  return b;
}

// Runs the object's first action. The result is the program's own answer, and false also when the
// object offers no actions.
bool AtspiNode::press() const {
  if (!bus_) return false;
  GVariant* r = call(bus_.get(), name_, path_, "org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", 0), "(b)");
  if (!r) return false;
  gboolean ok = FALSE;
  g_variant_get(r, "(b)", &ok);
  g_variant_unref(r);
  return ok;
}

// Replaces the whole contents in one call; no key events are produced.
bool AtspiNode::setText(const std::string& text) const {
  if (!bus_) return false;
  GVariant* r = call(bus_.get(), name_, path_, "org.a11y.atspi.EditableText", "SetTextContents",
                     g_variant_new("(s)", text.c_str()), "(b)");
  if (!r) return false;
  gboolean ok = FALSE;
  g_variant_get(r, "(b)", &ok);
  g_variant_unref(r);
  return ok;
}

// The new nodes share this node's connection. A failed call gives no children, so a walk treats
// such an object as a leaf.
std::vector<AtspiNode> AtspiNode::children() const {
  std::vector<AtspiNode> out;
  if (!bus_) return out;
  GVariant* r = call(bus_.get(), name_, path_, kAccessible, "GetChildren", nullptr, "(a(so))");
  if (!r) return out;
  for (auto& [n, p] : readRefs(r)) out.emplace_back(bus_, n, p);
  g_variant_unref(r);
  return out;
}

AtspiNode AtspiTree::application(int pid, std::chrono::milliseconds limit) {
  AtspiNode found;
  runLoopUntil(
      [&] {
        auto bus = a11yBus();
        if (bus) {
          // The children of the registry's root are the running applications, each with the bus
          // name of its own connection.
          AtspiNode root(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root");
          for (const auto& app : root.children()) {
            // The application's process, from the bus itself (the program
            // is not asked, so a stopped one cannot hold this up).
            GVariant* r = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                      g_variant_new("(s)", app.name_.c_str()), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, nullptr);
            // A program may leave the bus between the listing and this question; it is passed
            // over.
            if (!r) continue;
            guint32 p = 0;
            g_variant_get(r, "(u)", &p);
            g_variant_unref(r);
            if (static_cast<int>(p) == pid) {
              found = app;
              break;
            }
          }
        }
        // Running the loop during the pause keeps the test's own work going, and the pause itself
        // spaces out the queries.
        if (!found) runLoopFor(std::chrono::milliseconds(200));
        return static_cast<bool>(found);
      },
      limit);
  // Still the empty node if no application matched in time; it converts to false.
  return found;
}

namespace {
// Depth first, each parent before its children; the starting node itself is not tested. A hidden
// node is skipped with everything below it. When all matches are wanted, the search also goes on
// beneath a match.
void walk(const AtspiNode& node, const AtspiTree::Match& match, bool showingOnly, bool firstOnly,
          std::vector<AtspiNode>& out, int depth) {
  // Bounds the recursion should the tree lead back into itself.
  if (depth > 60) return;
  for (const auto& child : node.children()) {
    // A match found deeper down ends only the inner call, so each level above has to stop here as
    // well.
    if (firstOnly && !out.empty()) return;
    if (showingOnly && !child.showing()) continue;
    if (match(child)) {
      out.push_back(child);
      if (firstOnly) return;
    }
    walk(child, match, showingOnly, firstOnly, out, depth + 1);
  }
}
}  // namespace

std::optional<AtspiNode> AtspiTree::find(const AtspiNode& root, const Match& match, bool showingOnly) {
  std::vector<AtspiNode> out;
  walk(root, match, showingOnly, true, out, 0);
  if (out.empty()) return std::nullopt;
  return out.front();
}

std::vector<AtspiNode> AtspiTree::findAll(const AtspiNode& root, const Match& match, bool showingOnly) {
  std::vector<AtspiNode> out;
  walk(root, match, showingOnly, false, out, 0);
  return out;
}

// The name is compared first, so the second call for the role is made only for nodes whose name
// fits. The strings are captured by value and live as long as the match function.
AtspiTree::Match AtspiTree::roleAndName(std::string role, std::string name) {
  return [role, name](const AtspiNode& n) { return n.name() == name && n.role() == role; };
}

// Checks the role first, so the text is fetched for labels only; a label without the Text
// interface is compared by its name.
AtspiTree::Match AtspiTree::textEquals(std::string text) {
  return [text](const AtspiNode& n) { return n.role() == "label" && n.text() == text; };
}

}  // namespace vx::test
