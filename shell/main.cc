// SPDX-License-Identifier: GPL-3.0-or-later
// vexel: the desktop program. Runs the application object on the command line
// and returns its exit status.
#include "shell/my_application.h"

int main(int argc, char** argv) {
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
