// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/mutter_remote_session.h"

#include <utility>

namespace vx::rt {

namespace {

constexpr const char* kRdName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRdPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRdSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScName = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* kScSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScStream = "org.gnome.Mutter.ScreenCast.Stream";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr int kCallTimeoutMs = 10000;
constexpr std::uint32_t kKeyLeftShift = 42;

struct PendingCall {
  std::weak_ptr<MutterRemoteSession> self;
  std::function<void(GVariant*, GError*)> reply;
};

std::string objectPath(GVariant* reply) {
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  return path ? path : "";
}

// A (ii) pair out of a parameters dictionary.
bool pairOf(GVariant* dict, const char* key, int& a, int& b) {
  GVariant* v = g_variant_lookup_value(dict, key, G_VARIANT_TYPE("(ii)"));
  if (!v) return false;
  gint32 x = 0, y = 0;
  g_variant_get(v, "(ii)", &x, &y);
  g_variant_unref(v);
  a = x;
  b = y;
  return true;
}

}  // namespace

std::shared_ptr<MutterRemoteSession> MutterRemoteSession::start(const std::string& busAddress,
                                                                const std::string& connector, Cursor cursor,
                                                                Started done, Mode mode) {
  std::shared_ptr<MutterRemoteSession> s(new MutterRemoteSession(connector, cursor, std::move(done), mode));
  s->weakSelf_ = std::make_shared<std::weak_ptr<MutterRemoteSession>>(s);
  auto* pending = new PendingCall{s, {}};
  g_dbus_connection_new_for_address(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, s->cancel_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingCall> p(static_cast<PendingCall*>(data));
        GError* error = nullptr;
        GDBusConnection* c = g_dbus_connection_new_for_address_finish(result, &error);
        auto self = p->self.lock();
        if (!self) {
          if (c) g_object_unref(c);
          g_clear_error(&error);
          return;
        }
        if (!c) {
          self->fail("connecting to the session bus", error);
          g_clear_error(&error);
          return;
        }
        self->onConnected(c);
      },
      pending);
  return s;
}

MutterRemoteSession::MutterRemoteSession(std::string connector, Cursor cursor, Started done, Mode mode)
    : connector_(std::move(connector)), cursor_(cursor), done_(std::move(done)), mode_(mode) {}

MutterRemoteSession::~MutterRemoteSession() { stop(); }

void MutterRemoteSession::stop() {
  if (stopped_) return;
  stopped_ = true;
  running_ = false;
  g_cancellable_cancel(cancel_.get());
  if (!bus_) return;
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
  subscriptions_.clear();
  if (!rdPath_.empty() && !closed_) {
    g_dbus_connection_call(bus_.get(), kRdName, rdPath_.c_str(), kRdSession, "Stop", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  } else if (!scPath_.empty() && !closed_) {
    g_dbus_connection_call(bus_.get(), kScName, scPath_.c_str(), kScSession, "Stop", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  // Closing the connection ends the session even when Stop is lost.
  g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
}

void MutterRemoteSession::call(const char* name, const char* path, const char* iface, const char* method,
                               GVariant* params, const GVariantType* replyType, Reply reply) {
  auto* pending = new PendingCall{weak_from_this(), std::move(reply)};
  g_dbus_connection_call(
      bus_.get(), name, path, iface, method, params, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
      cancel_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingCall> p(static_cast<PendingCall*>(data));
        GError* error = nullptr;
        GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (p->self.lock()) p->reply(r, error);
        if (r) g_variant_unref(r);
        g_clear_error(&error);
      },
      pending);
}

void MutterRemoteSession::notify(const char* method, GVariant* params) {
  if (!live() || mode_ != Mode::remoteDesktop) {
    // A floating reference nobody takes would leak.
    if (params) g_variant_unref(g_variant_ref_sink(params));
    return;
  }
  g_dbus_connection_call(bus_.get(), kRdName, rdPath_.c_str(), kRdSession, method, params, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

void MutterRemoteSession::fail(const std::string& step, GError* error) {
  std::string message = step + ": " + (error ? error->message : "no answer");
  auto done = std::move(done_);
  done_ = nullptr;
  stop();
  if (done) done(MutterStream{}, message);
}

void MutterRemoteSession::onConnected(GDBusConnection* connection) {
  bus_ = GObjectPtr<GDBusConnection>::adopt(connection);
  g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
  if (mode_ == Mode::screenCastOnly) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    call(kScName, kScPath, kScName, "CreateSession", g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
         [this](GVariant* r, GError* e) {
           if (!r) return fail("ScreenCast.CreateSession", e);
           onScreenCast(objectPath(r));
         });
    return;
  }
  call(kRdName, kRdPath, kRdName, "CreateSession", nullptr, G_VARIANT_TYPE("(o)"), [this](GVariant* r, GError* e) {
    if (!r) return fail("RemoteDesktop.CreateSession", e);
    onRemoteDesktop(objectPath(r));
  });
}

void MutterRemoteSession::onRemoteDesktop(const std::string& path) {
  rdPath_ = path;
  subscribe(kRdName, rdPath_);
  selection_ = std::make_unique<MutterSelection>(bus_.get(), rdPath_);
  call(kRdName, rdPath_.c_str(), kProperties, "Get", g_variant_new("(ss)", kRdSession, "SessionId"),
       G_VARIANT_TYPE("(v)"), [this](GVariant* r, GError* e) {
         if (!r) return fail("RemoteDesktop.Session.SessionId", e);
         GVariant* v = nullptr;
         g_variant_get(r, "(v)", &v);
         const std::string id = g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ? g_variant_get_string(v, nullptr) : "";
         g_variant_unref(v);
         GVariantBuilder options;
         g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
         g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", g_variant_new_string(id.c_str()));
         call(kScName, kScPath, kScName, "CreateSession", g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
              [this](GVariant* r2, GError* e2) {
                if (!r2) return fail("ScreenCast.CreateSession", e2);
                onScreenCast(objectPath(r2));
              });
       });
}

void MutterRemoteSession::onScreenCast(const std::string& path) {
  scPath_ = path;
  subscribe(kScName, scPath_);
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "cursor-mode", g_variant_new_uint32(static_cast<std::uint32_t>(cursor_)));
  call(kScName, scPath_.c_str(), kScSession, "RecordMonitor", g_variant_new("(sa{sv})", connector_.c_str(), &props),
       G_VARIANT_TYPE("(o)"), [this](GVariant* r, GError* e) {
         if (!r) return fail("ScreenCast.Session.RecordMonitor", e);
         onStream(objectPath(r));
       });
}

void MutterRemoteSession::onStream(const std::string& path) {
  streamPath_ = path;
  subscribe(kScName, streamPath_);
  if (mode_ == Mode::screenCastOnly) {
    call(kScName, scPath_.c_str(), kScSession, "Start", nullptr, nullptr, [this](GVariant* r, GError* e) {
      if (!r) fail("ScreenCast.Session.Start", e);
    });
    return;
  }
  call(kRdName, rdPath_.c_str(), kRdSession, "Start", nullptr, nullptr, [this](GVariant* r, GError* e) {
    if (!r) return fail("RemoteDesktop.Session.Start", e);
    selection_->enable();
  });
}

void MutterRemoteSession::onNode(std::uint32_t node) {
  stream_.node = node;
  call(kScName, streamPath_.c_str(), kProperties, "Get", g_variant_new("(ss)", kScStream, "Parameters"),
       G_VARIANT_TYPE("(v)"), [this](GVariant* r, GError* e) {
         if (!r) return fail("ScreenCast.Stream.Parameters", e);
         GVariant* params = nullptr;
         g_variant_get(r, "(v)", &params);
         pairOf(params, "position", stream_.x, stream_.y);
         const bool sized = pairOf(params, "size", stream_.width, stream_.height);
         g_variant_unref(params);
         if (!sized || stream_.width <= 0 || stream_.height <= 0) return fail("ScreenCast.Stream.Parameters", nullptr);
         running_ = true;
         if (mode_ == Mode::remoteDesktop) {
           // The first event of a new virtual device can be lost: these two
           // change nothing on the screen.
           pointerRelative(0, 0);
           keycode(kKeyLeftShift, true);
           keycode(kKeyLeftShift, false);
         }
         auto done = std::move(done_);
         done_ = nullptr;
         if (done) done(stream_, "");
       });
}

void MutterRemoteSession::subscribe(const char* sender, const std::string& path) {
  // Only this session's own objects (other sessions share the bus), and only
  // from the compositor: another client could name a node of its own.
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(
      bus_.get(), sender, nullptr, nullptr, path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &onSignal,
      new std::shared_ptr<std::weak_ptr<MutterRemoteSession>>(weakSelf_),
      [](gpointer d) { delete static_cast<std::shared_ptr<std::weak_ptr<MutterRemoteSession>>*>(d); }));
}

void MutterRemoteSession::onSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* signal,
                                   GVariant* params, gpointer data) {
  auto self = (*static_cast<std::shared_ptr<std::weak_ptr<MutterRemoteSession>>*>(data))->lock();
  if (!self || self->stopped_) return;
  const std::string name = signal ? signal : "";
  if (name == "PipeWireStreamAdded" && self->streamPath_ == path &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(u)"))) {
    guint32 node = 0;
    g_variant_get(params, "(u)", &node);
    self->onNode(node);
  } else if (name == "SelectionOwnerChanged" && self->selection_ &&
             g_variant_is_of_type(params, G_VARIANT_TYPE("(a{sv})"))) {
    GVariant* options = g_variant_get_child_value(params, 0);
    self->selection_->onOwnerChanged(options);
    g_variant_unref(options);
  } else if (name == "SelectionTransfer" && self->selection_ && g_variant_is_of_type(params, G_VARIANT_TYPE("(su)"))) {
    const gchar* mime = nullptr;
    guint32 serial = 0;
    g_variant_get(params, "(&su)", &mime, &serial);
    self->selection_->onTransfer(mime ? mime : "", serial);
  } else if (name == "Closed") {
    self->closed_ = true;
    self->running_ = false;
    if (self->done_) self->fail("the compositor closed the session", nullptr);
  }
}

void MutterRemoteSession::pointerAbsolute(double x, double y) {
  notify("NotifyPointerMotionAbsolute", g_variant_new("(sdd)", streamPath_.c_str(), x, y));
}

void MutterRemoteSession::pointerRelative(double dx, double dy) {
  notify("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
}

void MutterRemoteSession::pointerButton(std::int32_t button, bool down) {
  notify("NotifyPointerButton", g_variant_new("(ib)", button, down ? TRUE : FALSE));
}

void MutterRemoteSession::pointerAxisDiscrete(std::uint32_t axis, std::int32_t steps) {
  notify("NotifyPointerAxisDiscrete", g_variant_new("(ui)", axis, steps));
}

void MutterRemoteSession::keycode(std::uint32_t code, bool down) {
  notify("NotifyKeyboardKeycode", g_variant_new("(ub)", code, down ? TRUE : FALSE));
}

void MutterRemoteSession::keysym(std::uint32_t sym, bool down) {
  notify("NotifyKeyboardKeysym", g_variant_new("(ub)", sym, down ? TRUE : FALSE));
}

}  // namespace vx::rt
