// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/plugin_registry.h"

#include "runtime/plugin_registrar.h"

namespace vx::rt {

PluginRegistry::PluginRegistry(GtkWidget* view, std::shared_ptr<Messenger> messenger,
                               std::vector<std::string> arguments)
    : view_(view), messenger_(std::move(messenger)), arguments_(std::move(arguments)) {}

PluginRegistry::~PluginRegistry() = default;

std::unique_ptr<PluginRegistrar> PluginRegistry::registrarForPlugin(const std::string& pluginName) {
  plugins_.push_back(pluginName);
  // The registrar holds a reference to this registry and must not outlive it.
  return std::make_unique<PluginRegistrar>(*this, pluginName);
}

}  // namespace vx::rt
