// SPDX-License-Identifier: GPL-3.0-or-later
// MyApplication: the program's GtkApplication, unique per device
// ("com.vexel.vexel" for the user's own configuration directory, see
// application_id.h). It handles its command line locally, keeping the
// arguments after the program name for the app ("--version" alone is answered here: "vexel VERSION",
// exit status 0). The first start of a device
// activates: it builds the window, starts the runtime view (which loads the
// app), registers the platform plugins, installs the two native channels and
// registers the link schemes with the desktop. A later start of the same
// device hands its link to the running instance (as an "open") or brings its
// window to the front, and exits. Main thread only.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)
G_END_DECLS

MyApplication* my_application_new();

// The kept arguments (argv[1] onward), NULL-terminated; null before the
// command line was handled.
char** my_application_get_arguments(MyApplication* self);
