// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/gio_url_launcher.h"

#include <gio/gio.h>

#include <exception>
#include <memory>

namespace vx::rt {

void GioUrlLauncher::launch(const std::string& url, std::function<void(bool, const std::string&)> done) {
  auto* pending = new std::function<void(bool, const std::string&)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back ownership of the heap copy, so it is freed on every way out of this callback.
        std::unique_ptr<std::function<void(bool, const std::string&)>> fn(
            static_cast<std::function<void(bool, const std::string&)>*>(data));
        GError* error = nullptr;
        bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
        std::string text = error ? error->message : "";
        // The message was copied into text first, because this frees it.
        g_clear_error(&error);
        // No exception may cross back into GIO.
        try {
          if (*fn) (*fn)(ok, text);
        } catch (const std::exception& e) {
          g_warning("url launcher: completion failed: %s", e.what());
        }
      },
      pending);
}

}  // namespace vx::rt
