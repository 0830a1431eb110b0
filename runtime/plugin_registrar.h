// SPDX-License-Identifier: GPL-3.0-or-later
// PluginRegistrar: what one platform plugin gets while it registers: the
// view, its top-level window, the messenger, the program's arguments, and the
// means to provide facilities to the app. Lives only for the registration
// call. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/plugin_registry.h"

namespace vx::rt {

class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry& registry, std::string pluginName)
      : registry_(registry), pluginName_(std::move(pluginName)) {}

  const std::string& pluginName() const { return pluginName_; }
  GtkWidget* view() const { return registry_.view(); }
  // The top-level window holding the view, or null while it has none.
  GtkWindow* window() const;
  const std::shared_ptr<Messenger>& messenger() const { return registry_.messenger(); }
  const std::vector<std::string>& arguments() const { return registry_.arguments(); }

  template <typename F>
  void provide(std::shared_ptr<F> facility) {
    registry_.provide<F>(std::move(facility));
  }

 private:
  PluginRegistry& registry_;
  std::string pluginName_;
};

}  // namespace vx::rt
