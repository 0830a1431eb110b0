// SPDX-License-Identifier: GPL-3.0-or-later
// Registration entries of the platform plugins this runtime ships. Each one
// builds its facility from what the registrar offers and provides it to the
// app. The shell's plugin registrant calls them in its fixed order.
#pragma once

namespace vx::rt {
class PluginRegistrar;
}

// Application open and command-line links (the deep-link facility).
void deep_links_plugin_register_with_registrar(vx::rt::PluginRegistrar* registrar);
// Monitors and pointer position (the screen-geometry facility).
void screen_geometry_plugin_register_with_registrar(vx::rt::PluginRegistrar* registrar);
// The system tray icon and its menu (the tray facility).
void tray_plugin_register_with_registrar(vx::rt::PluginRegistrar* registrar);
// Opening links with the desktop's default handler.
void url_launcher_plugin_register_with_registrar(vx::rt::PluginRegistrar* registrar);
// The window-manager facility over the registrar's top-level window.
void window_manager_plugin_register_with_registrar(vx::rt::PluginRegistrar* registrar);
