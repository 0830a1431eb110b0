// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/libsecret_store.h"

#include <libsecret/secret.h>

#include <stdexcept>

#include "base/completer.h"
#include "base/errors.h"

namespace vx {
namespace {

const SecretSchema& schema() {
  static const SecretSchema s = {"com.vexel.app",
                                 SECRET_SCHEMA_NONE,
                                 {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return s;
}

struct CancellableDeleter {
  void operator()(GCancellable* c) const { g_object_unref(c); }
};

}  // namespace

struct LibsecretStore::Lookup {
  std::unique_ptr<GCancellable, CancellableDeleter> cancellable{g_cancellable_new()};
  Completer<std::optional<std::string>> result;

  // The callback may never come when the bus hangs before cancellation is
  // looked at, so the waiter is told right away.
  void cancel() {
    g_cancellable_cancel(cancellable.get());
    result.fail(CancelledError());
  }

  // libsecret's callback; data is a heap shared_ptr that keeps the lookup
  // alive until libsecret is done with it, whatever happened to the store.
  static void finished(GObject*, GAsyncResult* res, gpointer data) {
    auto* holder = static_cast<std::shared_ptr<Lookup>*>(data);
    std::shared_ptr<Lookup> self = std::move(*holder);
    delete holder;
    GError* error = nullptr;
    gchar* value = secret_password_lookup_finish(res, &error);
    if (error) {
      if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        self->result.fail(CancelledError());
      } else {
        self->result.fail(std::runtime_error(error->message));
      }
      g_error_free(error);
      return;
    }
    if (!value) {
      self->result.complete(std::optional<std::string>());
      return;
    }
    std::optional<std::string> out(value);
    secret_password_free(value);  // wipes the copy libsecret made
    self->result.complete(std::move(out));
  }
};

LibsecretStore::~LibsecretStore() { dispose(); }

Task<std::optional<std::string>> LibsecretStore::read(std::string key, Duration limit) {
  auto lookup = std::make_shared<Lookup>();
  pending_.remove_if([](const std::weak_ptr<Lookup>& w) { return w.expired(); });
  pending_.push_back(lookup);
  secret_password_lookup(&schema(), lookup->cancellable.get(), &Lookup::finished, new std::shared_ptr<Lookup>(lookup),
                         "key", key.c_str(), nullptr);
  try {
    co_return co_await lookup->result.future(limit);
  } catch (const TimeoutError&) {
    lookup->cancel();  // no use keeping a D-Bus call open nobody waits for
    throw;
  }
}

void LibsecretStore::dispose() {
  for (auto& w : pending_) {
    if (auto lookup = w.lock()) lookup->cancel();
  }
  pending_.clear();
}

}  // namespace vx
