// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_spawn.h"

#include <glib.h>

#include "shell/x_handles.h"

namespace vx::shell {

bool Spawn(const char* commandLine) {
  gchar** rawArgv = nullptr;
  GError* rawError = nullptr;
  if (!g_shell_parse_argv(commandLine, nullptr, &rawArgv, &rawError)) {
    GErrorPtr error(rawError);
    g_warning("input channel: %s failed: %s", commandLine, error->message);
    return false;
  }
  GStrvPtr argv(rawArgv);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the child through an
  // intermediate process, so no zombie is left and nothing needs to watch it.
  if (!g_spawn_async(nullptr, argv.get(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &rawError)) {
    GErrorPtr error(rawError);
    g_warning("input channel: %s failed: %s", commandLine, error->message);
    return false;
  }
  return true;
}

}  // namespace vx::shell
