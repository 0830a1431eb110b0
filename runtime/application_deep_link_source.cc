// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/application_deep_link_source.h"

namespace vx::rt {

// Collects links from two places: the start arguments, searched once here, and the application's
// "open" signal. onOpen turns each file of the signal into a URI and passes it to deliver, which
// notifies the listeners or, while there are none, stores the link in early_. listen hands that
// store to the first listener.
ApplicationDeepLinkSource::ApplicationDeepLinkSource(const std::vector<std::string>& arguments,
                                                     GApplication* application) {
  for (const auto& arg : arguments) {
    // Options ("--background") and plain paths have no scheme.
    if (g_uri_peek_scheme(arg.c_str())) {
      initial_ = arg;
      break;
    }
  }
  if (!application) return;
  application_ = application;
  // No reference is held: GLib sets application_ to null when the object goes away, and the
  // destructor then has nothing to disconnect.
  g_object_add_weak_pointer(G_OBJECT(application_), reinterpret_cast<gpointer*>(&application_));
  openHandler_ = g_signal_connect(application_, "open", G_CALLBACK(onOpen), this);
}

ApplicationDeepLinkSource::~ApplicationDeepLinkSource() {
  if (!application_) return;
  g_signal_handler_disconnect(application_, openHandler_);
  g_object_remove_weak_pointer(G_OBJECT(application_), reinterpret_cast<gpointer*>(&application_));
}

std::optional<std::string> ApplicationDeepLinkSource::initialLink() const { return initial_; }

Connection ApplicationDeepLinkSource::listen(std::function<void(const std::string&)> onLink,
                                             std::function<void(const std::string&)>) {
  // Nothing in this source fails after construction: errors have no stream.
  const bool first = listeners_.empty();
  // Added before the stored links are sent, or they would reach nobody.
  Connection connection = listeners_.add(std::move(onLink));
  if (first) {
    // The links move to a local list, so a callback that causes another link to be stored does not
    // change the vector being walked. early_ is cleared because a moved-from vector has no
    // specified content.
    auto early = std::move(early_);
    early_.clear();
    for (const auto& link : early) listeners_.notify(link);
  }
  return connection;
}

void ApplicationDeepLinkSource::deliver(const std::string& link) {
  // This holds whenever the list is empty, not only during the start.
  if (listeners_.empty()) {
    early_.push_back(link);
    return;
  }
  listeners_.notify(link);
}

void ApplicationDeepLinkSource::onOpen(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  auto* source = static_cast<ApplicationDeepLinkSource*>(self);
  for (gint i = 0; i < count; ++i) {
    // A link of a scheme GIO does not know stays a plain URI here.
    gchar* uri = g_file_get_uri(files[i]);
    if (!uri) continue;
    // The C string belongs to this function; it is copied and freed before deliver, so a listener
    // that throws cannot leak it.
    std::string link(uri);
    g_free(uri);
    source->deliver(link);
  }
}

}  // namespace vx::rt
