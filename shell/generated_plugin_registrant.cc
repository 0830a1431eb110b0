// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/generated_plugin_registrant.h"

#include <memory>

#include "runtime/plugin_registrar.h"
#include "runtime/plugins.h"

namespace {

// Asks for the plugin's registrar, lets the plugin register and releases the
// registrar again.
void RegisterPlugin(vx::rt::PluginRegistry* registry, const char* name, void (*entry)(vx::rt::PluginRegistrar*)) {
  std::unique_ptr<vx::rt::PluginRegistrar> registrar = registry->registrarForPlugin(name);
  entry(registrar.get());
}

}  // namespace

void register_plugins(vx::rt::PluginRegistry* registry) {
  // The secret store (libsecret) and the WebRTC stack (GStreamer) are linked
  // into the app itself and need nothing from the window, so they take no
  // slot here.
  RegisterPlugin(registry, "deep_links", deep_links_plugin_register_with_registrar);
  RegisterPlugin(registry, "screen_geometry", screen_geometry_plugin_register_with_registrar);
  RegisterPlugin(registry, "tray", tray_plugin_register_with_registrar);
  RegisterPlugin(registry, "url_launcher", url_launcher_plugin_register_with_registrar);
  RegisterPlugin(registry, "window_manager", window_manager_plugin_register_with_registrar);
}
