// SPDX-License-Identifier: GPL-3.0-or-later
// The contract between the runtime and libapp.so: the library exports one C
// symbol, kAppEntrySymbol, of type AppEntryPoint. The runtime calls it once,
// on the main loop, after the shell has registered its plugins and installed
// its native channels. The app puts its root widget into the container and
// keeps the messenger and registry for as long as it runs. It returns 0 when
// it started, anything else when it could not.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/messenger.h"
#include "runtime/plugin_registry.h"

namespace vx::rt {

struct AppContext {
  std::vector<std::string> arguments;  // the program's arguments after its name
  GtkContainer* container = nullptr;   // the view: holds the app's root widget
  std::shared_ptr<Messenger> messenger;
  std::shared_ptr<PluginRegistry> registry;
};

using AppEntryPoint = int (*)(const AppContext* context);

inline constexpr char kAppEntrySymbol[] = "vexel_app_main";
inline constexpr char kAppLibraryName[] = "libapp.so";

}  // namespace vx::rt
