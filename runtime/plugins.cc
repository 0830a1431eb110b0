// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/plugins.h"

#include "runtime/application_deep_link_source.h"
#include "runtime/ayatana_tray.h"
#include "runtime/gdk_screen_geometry.h"
#include "runtime/gio_url_launcher.h"
#include "runtime/gtk_window_manager.h"
#include "runtime/plugin_registrar.h"

using namespace vx::rt;

void deep_links_plugin_register_with_registrar(PluginRegistrar* registrar) {
  // Links opened while the program runs arrive as the application's "open".
  GtkWindow* window = registrar->window();
  // Also null when the window belongs to no application; the source then gets the arguments alone.
  GtkApplication* application = window ? gtk_window_get_application(window) : nullptr;
  registrar->provide<DeepLinkSource>(std::make_shared<ApplicationDeepLinkSource>(
      registrar->arguments(), application ? G_APPLICATION(application) : nullptr));
}

void screen_geometry_plugin_register_with_registrar(PluginRegistrar* registrar) {
  registrar->provide<ScreenGeometry>(std::make_shared<GdkScreenGeometry>());
}

void tray_plugin_register_with_registrar(PluginRegistrar* registrar) {
  registrar->provide<Tray>(std::make_shared<AyatanaTray>());
}

void url_launcher_plugin_register_with_registrar(PluginRegistrar* registrar) {
  registrar->provide<UrlLauncher>(std::make_shared<GioUrlLauncher>());
}

void window_manager_plugin_register_with_registrar(PluginRegistrar* registrar) {
  GtkWindow* window = registrar->window();
  if (!window) {
    g_warning("window manager plugin: the view has no window");
    // Nothing is provided, so the app's lookup of WindowManager gives null.
    return;
  }
  registrar->provide<WindowManager>(std::make_shared<GtkWindowManager>(window));
}
