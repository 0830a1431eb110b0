// SPDX-License-Identifier: GPL-3.0-or-later
// PluginRegistry: where the shell's platform plugins leave the facilities
// they provide (window manager, deep links, screen geometry, ...) and where
// the app finds them by type. Each facility type names itself with its
// kFacilityName, so provide<F>() and find<F>() always agree. One registry per
// view. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/messenger.h"

namespace vx::rt {

class PluginRegistrar;

class PluginRegistry {
 public:
  PluginRegistry(GtkWidget* view, std::shared_ptr<Messenger> messenger, std::vector<std::string> arguments);
  ~PluginRegistry();
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // The registrar through which one plugin registers; the plugin's name is
  // recorded in registration order.
  std::unique_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName);
  const std::vector<std::string>& pluginNames() const { return plugins_; }

  template <typename F>
  void provide(std::shared_ptr<F> facility) {
    facilities_[std::string(F::kFacilityName)] = std::move(facility);
  }
  // The facility of type F, or null when no plugin provided it.
  template <typename F>
  std::shared_ptr<F> find() const {
    auto it = facilities_.find(std::string(F::kFacilityName));
    return it == facilities_.end() ? nullptr : std::static_pointer_cast<F>(it->second);
  }

  GtkWidget* view() const { return view_; }
  const std::shared_ptr<Messenger>& messenger() const { return messenger_; }
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  GtkWidget* view_;  // not owned: the view owns this registry
  std::shared_ptr<Messenger> messenger_;
  std::vector<std::string> arguments_;
  std::vector<std::string> plugins_;
  std::map<std::string, std::shared_ptr<void>> facilities_;
};

}  // namespace vx::rt
