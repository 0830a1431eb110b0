// MyApplication: the program's GtkApplication ("com.vexel.vexel", not
// unique: every start is its own instance). It handles its command line
// locally, keeping the arguments after the program name for the app
// ("--version" alone is answered here: "vexel VERSION", exit status 0), and on
// activation builds the window, starts the runtime view (which loads the
// app), registers the platform plugins and installs the two native channels.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)
G_END_DECLS

MyApplication* my_application_new();

// The kept arguments (argv[1] onward), NULL-terminated; null before the
// command line was handled.
char** my_application_get_arguments(MyApplication* self);
