// SPDX-License-Identifier: GPL-3.0-or-later
// vexel: the desktop program. Runs the application object on the command line
// and returns its exit status.
#include <glib.h>

#include "shell/argument_scrub.h"
#include "shell/my_application.h"

int main(int argc, char** argv) {
  // The application reads a copy; the originals, which ps shows, lose a
  // link's session password.
  g_auto(GStrv) arguments = g_new0(gchar*, argc + 1);
  for (int i = 0; i < argc; ++i) arguments[i] = g_strdup(argv[i]);
  for (int i = 1; i < argc; ++i) vx::shell::ScrubLinkSecrets(argv[i]);
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, arguments);
}
