// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/mutter_selection.h"

#include <gio/gunixfdlist.h>
#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>

#include <utility>
#include <vector>

namespace vx::rt {

namespace {

constexpr const char* kRdName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRdSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kTextMime = "text/plain;charset=utf-8";
constexpr const char* kTextMimes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

bool isText(const std::string& mime) {
  for (const char* m : kTextMimes)
    if (mime == m) return true;
  return false;
}

// The fd of a reply "(h)" with its fd list; -1 when absent.
int fdOf(GVariant* reply, GUnixFDList* fds) {
  if (!reply || !fds) return -1;
  gint32 handle = -1;
  g_variant_get(reply, "(h)", &handle);
  GError* error = nullptr;
  const int fd = g_unix_fd_list_get(fds, handle, &error);
  g_clear_error(&error);
  return fd;
}

// One read of the clipboard through a pipe, freeing itself when done.
struct Reader {
  GObjectPtr<GInputStream> in;
  GObjectPtr<GCancellable> cancel = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  std::string data;
  MutterSelection::TextRead done;
  guint timeout = 0;
  bool tooBig = false;

  void next() {
    g_input_stream_read_bytes_async(in.get(), 64 * 1024, G_PRIORITY_DEFAULT, cancel.get(), &Reader::onRead, this);
  }
  static void onRead(GObject* source, GAsyncResult* result, gpointer p) {
    auto* r = static_cast<Reader*>(p);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    const bool failed = !bytes;
    g_clear_error(&error);
    gsize size = 0;
    const auto* chunk = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    if (size > 0 && r->data.size() + size > MutterSelection::kMaxBytes) {
      r->tooBig = true;
    } else if (size > 0) {
      r->data.append(chunk, size);
    }
    if (bytes) g_bytes_unref(bytes);
    if (!failed && size > 0 && !r->tooBig) return r->next();
    r->finish(!failed && !r->tooBig && g_utf8_validate(r->data.data(), static_cast<gssize>(r->data.size()), nullptr));
  }
  void finish(bool ok) {
    if (timeout) g_source_remove(timeout);
    auto callback = std::move(done);
    std::optional<std::string> text = ok ? std::optional<std::string>(std::move(data)) : std::nullopt;
    delete this;
    callback(std::move(text));
  }
};

struct PendingCall {
  GObjectPtr<GCancellable> cancel;
  std::function<void(GVariant*, GUnixFDList*)> reply;
};

void callWithFd(GDBusConnection* bus, const std::string& path, const char* method, GVariant* params,
                GCancellable* cancel, std::function<void(GVariant*, GUnixFDList*)> reply) {
  auto* pending = new PendingCall{GObjectPtr<GCancellable>::addRef(cancel), std::move(reply)};
  g_dbus_connection_call_with_unix_fd_list(
      bus, kRdName, path.c_str(), kRdSession, method, params, G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      10000, nullptr, cancel,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingCall> p(static_cast<PendingCall*>(data));
        GUnixFDList* fds = nullptr;
        GError* error = nullptr;
        GVariant* r = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
        const bool cancelled = g_cancellable_is_cancelled(p->cancel.get());
        g_clear_error(&error);
        if (!cancelled) p->reply(r, fds);
        if (r) g_variant_unref(r);
        if (fds) g_object_unref(fds);
      },
      pending);
}

}  // namespace

MutterSelection::MutterSelection(GDBusConnection* bus, std::string sessionPath)
    : bus_(GObjectPtr<GDBusConnection>::addRef(bus)), path_(std::move(sessionPath)) {}

MutterSelection::~MutterSelection() { g_cancellable_cancel(cancel_.get()); }

void MutterSelection::enable() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_dbus_connection_call(bus_.get(), kRdName, path_.c_str(), kRdSession, "EnableClipboard",
                         g_variant_new("(a{sv})", &options), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                         nullptr, nullptr);
}

void MutterSelection::onOwnerChanged(GVariant* options) {
  gboolean ours = FALSE;
  g_variant_lookup(options, "session-is-owner", "b", &ours);
  owned_ = ours;
  if (ours) return;
  ++changes_;
  textOffered_ = false;
  if (GVariant* mimes = g_variant_lookup_value(options, "mime-types", G_VARIANT_TYPE("(as)"))) {
    // mutter 43 wraps the list in a one-element tuple.
    GVariant* list = g_variant_get_child_value(mimes, 0);
    gsize n = 0;
    const gchar** items = g_variant_get_strv(list, &n);
    for (gsize i = 0; i < n; ++i) textOffered_ = textOffered_ || isText(items[i]);
    g_free(items);
    g_variant_unref(list);
    g_variant_unref(mimes);
  } else if (GVariant* plain = g_variant_lookup_value(options, "mime-types", G_VARIANT_TYPE("as"))) {
    gsize n = 0;
    const gchar** items = g_variant_get_strv(plain, &n);
    for (gsize i = 0; i < n; ++i) textOffered_ = textOffered_ || isText(items[i]);
    g_free(items);
    g_variant_unref(plain);
  }
}

void MutterSelection::read(TextRead done) {
  if (owned_) return done(offered_);
  if (!textOffered_) return done(std::nullopt);
  callWithFd(bus_.get(), path_, "SelectionRead", g_variant_new("(s)", kTextMime), cancel_.get(),
             [done = std::move(done)](GVariant* reply, GUnixFDList* fds) mutable {
               const int fd = fdOf(reply, fds);
               if (fd < 0) return done(std::nullopt);
               auto* r = new Reader();
               r->in = GObjectPtr<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE));
               r->done = std::move(done);
               r->timeout = g_timeout_add(
                   kReadTimeoutMs,
                   [](gpointer p) -> gboolean {
                     auto* reader = static_cast<Reader*>(p);
                     reader->timeout = 0;
                     g_cancellable_cancel(reader->cancel.get());
                     return G_SOURCE_REMOVE;
                   },
                   r);
               r->next();
             });
}

void MutterSelection::offer(std::string text) {
  offered_ = std::move(text);
  GVariantBuilder mimes;
  g_variant_builder_init(&mimes, G_VARIANT_TYPE("as"));
  for (const char* m : kTextMimes) g_variant_builder_add(&mimes, "s", m);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "mime-types", g_variant_builder_end(&mimes));
  g_dbus_connection_call(bus_.get(), kRdName, path_.c_str(), kRdSession, "SetSelection",
                         g_variant_new("(a{sv})", &options), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                         nullptr, nullptr);
  owned_ = true;
}

void MutterSelection::onTransfer(const std::string& mime, std::uint32_t serial) {
  GDBusConnection* bus = bus_.get();
  const std::string path = path_;
  // What a paste asks for now: a later offer does not change a transfer
  // under way.
  auto bytes = std::make_shared<std::string>(owned_ && isText(mime) ? offered_ : std::string());
  const bool serve = owned_ && isText(mime);
  callWithFd(
      bus, path, "SelectionWrite", g_variant_new("(u)", serial), cancel_.get(),
      [bus = GObjectPtr<GDBusConnection>::addRef(bus), path, serial, bytes, serve](GVariant* reply, GUnixFDList* fds) {
        const int fd = fdOf(reply, fds);
        auto doneWith = [bus, path, serial](bool ok) {
          g_dbus_connection_call(bus.get(), kRdName, path.c_str(), kRdSession, "SelectionWriteDone",
                                 g_variant_new("(ub)", serial, ok ? TRUE : FALSE), nullptr,
                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        };
        if (fd < 0) return doneWith(false);
        GOutputStream* out = g_unix_output_stream_new(fd, TRUE);
        if (!serve) {
          g_object_unref(out);
          return doneWith(false);
        }
        struct Write {
          std::shared_ptr<std::string> bytes;
          std::function<void(bool)> done;
        };
        auto* w = new Write{bytes, doneWith};
        g_output_stream_write_all_async(
            out, w->bytes->data(), w->bytes->size(), G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer p) {
              std::unique_ptr<Write> write(static_cast<Write*>(p));
              GError* error = nullptr;
              const bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, &error);
              g_clear_error(&error);
              g_output_stream_close(G_OUTPUT_STREAM(source), nullptr, nullptr);
              g_object_unref(source);
              write->done(ok);
            },
            w);
      });
}

}  // namespace vx::rt
