// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/notify_channel.h"

#include <memory>
#include <stdexcept>

#include "base/completer.h"

#include "base/log.h"

namespace vx {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAccept = "accept";
constexpr const char* kDecline = "decline";
// A notification that would outlast the request's own expiry is withdrawn
// with it; the service's default lifetime is kept otherwise.
constexpr gint32 kNoExpiry = 0;

std::string filled(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

using Variant = std::shared_ptr<GVariant>;

// One D-Bus call on the main loop, its reply as a task.
Task<Variant> call(GDBusConnection* bus, const char* method, GVariant* args, const GVariantType* replyType) {
  Completer<Variant> done;
  auto* held = new Completer<Variant>(done);
  g_dbus_connection_call(
      bus, kService, kPath, kInterface, method, args, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completer<Variant>> completer(static_cast<Completer<Variant>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
          std::string message = error ? error->message : "no reply";
          g_clear_error(&error);
          completer->fail(std::runtime_error(message));
          return;
        }
        completer->complete(Variant(reply, &g_variant_unref));
      },
      held);
  co_return co_await done.future();
}

}  // namespace

NotifyChannel::~NotifyChannel() {
  if (bus_ && signalId_) g_dbus_connection_signal_unsubscribe(bus_, signalId_);
  if (bus_ && shownId_) {
    g_dbus_connection_call(bus_, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", shownId_),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  if (bus_) g_object_unref(bus_);
}

bool NotifyChannel::connect() {
  if (bus_) return true;
  if (triedBus_) return false;
  triedBus_ = true;
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    log(LogLevel::kDebug, std::string("notifications unavailable: ") + (error ? error->message : "no session bus"));
    g_clear_error(&error);
    return false;
  }
  signalId_ = g_dbus_connection_signal_subscribe(bus_, nullptr, kInterface, nullptr, kPath, nullptr,
                                                 G_DBUS_SIGNAL_FLAGS_NONE, &NotifyChannel::onSignal, this, nullptr);
  return true;
}

void NotifyChannel::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer data) {
  auto* self = static_cast<NotifyChannel*>(data);
  const std::string name = signal ? signal : "";
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    self->onAction(id, action ? action : "");
  } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->onClosed(id);
  }
}

void NotifyChannel::onAction(std::uint32_t id, const std::string& action) {
  // Only our own notification, and only its two actions.
  if (id == 0 || id != shownId_ || requestId_.empty()) return;
  if (action != kAccept && action != kDecline) return;
  Reply reply{requestId_, action == kAccept ? Answer::accept : Answer::decline};
  shownId_ = 0;
  requestId_.clear();
  replies_.emit(reply);
}

void NotifyChannel::onClosed(std::uint32_t id) {
  if (id != 0 && id == shownId_) {
    shownId_ = 0;
    requestId_.clear();
  }
}

Task<void> NotifyChannel::showIncoming(std::string requestId, std::string name, std::string id) {
  if (!connect()) co_return;
  auto alive = lifetime_.token();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kAccept);
  g_variant_builder_add(&actions, "s", texts_.accept.c_str());
  g_variant_builder_add(&actions, "s", kDecline);
  g_variant_builder_add(&actions, "s", texts_.decline.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
  g_variant_builder_add(&hints, "{sv}", "resident", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
  const std::string summary = filled(texts_.summary, "{name}", name);
  const std::string body = filled(texts_.body, "{id}", id);
  GVariant* args = g_variant_new("(susssasa{sv}i)", "Vexel", shownId_, "vexel", summary.c_str(), body.c_str(), &actions,
                                 &hints, kNoExpiry);
  try {
    auto reply = co_await call(bus_, "Notify", args, G_VARIANT_TYPE("(u)"));
    if (!alive.alive()) co_return;
    guint32 shown = 0;
    g_variant_get(reply.get(), "(u)", &shown);
    shownId_ = shown;
    requestId_ = requestId;
  } catch (const std::exception& e) {
    log(LogLevel::kDebug, std::string("notification not shown: ") + e.what());
  }
}

Task<void> NotifyChannel::cancelIncoming() {
  if (!bus_ || !shownId_) co_return;
  const std::uint32_t id = shownId_;
  shownId_ = 0;
  requestId_.clear();
  try {
    co_await call(bus_, "CloseNotification", g_variant_new("(u)", id), nullptr);
  } catch (const std::exception& e) {
    log(LogLevel::kDebug, std::string("notification not withdrawn: ") + e.what());
  }
}

}  // namespace vx
