// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/my_application.h"

#include <cstring>
#include <memory>
#include <string>

#include "runtime/project.h"
#include "runtime/view.h"
#include "shell/app_channel.h"
#include "shell/application_id.h"
#include "shell/generated_plugin_registrant.h"
#include "shell/input_channel.h"
#include "shell/title_bar.h"
#include "shell/url_scheme_registration.h"

// Last: Xlib's macros (Success, None, ...) would break the headers above.
#include <gdk/gdkx.h>

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

constexpr char kTitle[] = "Vexel";

bool HasArgument(char** arguments, const char* wanted) {
  for (char** a = arguments; a && *a; ++a) {
    if (std::strcmp(*a, wanted) == 0) return true;
  }
  return false;
}

// The first argument with a URI scheme: the link the program was opened with.
const char* LinkArgument(char** arguments) {
  for (char** a = arguments; a && *a; ++a) {
    if (g_uri_peek_scheme(*a)) return *a;
  }
  return nullptr;
}

GtkWindow* FirstWindow(GApplication* application) {
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(application));
  return windows ? GTK_WINDOW(windows->data) : nullptr;
}

// Hands this start to the instance of the same device that already runs:
// its link, or else a request to come to the front. A start for the
// background has nothing to hand over.
void ForwardToRunningInstance(GApplication* application, char** arguments) {
  if (const char* link = LinkArgument(arguments)) {
    GFile* file = g_file_new_for_uri(link);
    g_application_open(application, &file, 1, "");
    g_object_unref(file);
  } else if (!HasArgument(arguments, "--background")) {
    g_application_activate(application);
  }
}

void ApplyTitleBar(GtkWindow* window) {
  GdkScreen* screen = gtk_window_get_screen(window);
  bool x11 = GDK_IS_X11_SCREEN(screen);
  const char* wm_name = x11 ? gdk_x11_screen_get_window_manager_name(screen) : nullptr;
  if (!UseHeaderBar(x11, wm_name)) {
    gtk_window_set_title(window, kTitle);
    return;
  }
  GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
  gtk_widget_show(GTK_WIDGET(header_bar));
  gtk_header_bar_set_title(header_bar, kTitle);
  gtk_header_bar_set_show_close_button(header_bar, TRUE);
  gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
}

}  // namespace

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  // Activated again (another start of this device without a link): the
  // window comes to the front.
  if (GtkWindow* existing = FirstWindow(application)) {
    gtk_window_present(existing);
    return;
  }
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  ApplyTitleBar(window);
  gtk_window_set_icon_name(window, "vexel");
  gtk_window_set_default_size(window, 1280, 720);
  // Started for the background, the window stays unmapped until the app
  // shows it (from the tray); mapping it here would flash it on screen.
  if (!HasArgument(self->entrypoint_arguments, "--background")) gtk_widget_show(GTK_WIDGET(window));

  auto project = std::make_shared<vx::rt::Project>();
  project->setEntrypointArguments(self->entrypoint_arguments);
  GtkWidget* view = vx_rt_view_new(project);
  gtk_widget_show(view);
  gtk_container_add(GTK_CONTAINER(window), view);

  register_plugins(vx_rt_view_get_registry(VX_RT_VIEW(view)).get());

  std::shared_ptr<vx::rt::Messenger> messenger = vx_rt_view_get_messenger(VX_RT_VIEW(view));
  app_channel_register(messenger.get());
  input_channel_register([&messenger](const std::string& name, vx::rt::MethodHandler handler) {
    messenger->setMethodHandler(name, std::move(handler));
  });

  gtk_widget_grab_focus(view);

  // Off the start's path: the desktop learns where links of our schemes go.
  g_idle_add_once([](gpointer) { RegisterUrlSchemesForThisUser(); }, nullptr);
}

// A link handed over by another start of this device: the deep-link facility
// has taken it (it listens to "open" too); the window comes to the front so
// the user sees what the link does.
static void my_application_open(GApplication* application, GFile**, gint, const gchar*) {
  if (GtkWindow* window = FirstWindow(application)) gtk_window_present(window);
}

// Keeps the arguments for the app, then lets GApplication parse the
// program's own options (the entries below): "--help" and "-h" print the
// help, an unknown option prints an error, both end the run here without a
// display; the rest reaches handle_local_options.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  // Everything after the program name goes to the app, unchanged.
  char** argv = *arguments;
  self->entrypoint_arguments = g_strdupv(argv && argv[0] ? argv + 1 : argv);
  return G_APPLICATION_CLASS(my_application_parent_class)->local_command_line(application, arguments, exit_status);
}

// The options parsed: "--version" is answered here, so it needs no display
// and starts nothing; otherwise this start registers and either hands itself
// to the running instance of the device or activates. Always decides the
// exit status, so GApplication's own activation never runs.
static gint my_application_handle_local_options(GApplication* application, GVariantDict* options) {
  MyApplication* self = MY_APPLICATION(application);
  if (g_variant_dict_contains(options, "version")) {
    g_print("vexel %s\n", VX_APP_VERSION);
    return 0;
  }
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    return 1;
  }
  if (g_application_get_is_remote(application)) {
    ForwardToRunningInstance(application, self->entrypoint_arguments);
  } else {
    g_application_activate(application);
  }
  return 0;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->open = my_application_open;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->handle_local_options = my_application_handle_local_options;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
  // The program's own options; the app reads "--background" from the kept
  // arguments, the entry here documents it and lets the parser accept it.
  static const GOptionEntry kOptions[] = {
      {"background", 0, 0, G_OPTION_ARG_NONE, nullptr, "Start in the background, without showing the window", nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  g_application_add_main_option_entries(G_APPLICATION(self), kOptions);
  g_application_set_option_context_parameter_string(G_APPLICATION(self), "[LINK]");
  g_application_set_option_context_summary(G_APPLICATION(self),
                                           "Remote support: share this desktop or control another device.\n"
                                           "LINK is a vexel:// link or an invitation link to connect to.");
}

MyApplication* my_application_new() {
  // Unique per device: a second start of the same device is handed to the
  // first (see ForwardToRunningInstance).
  std::string id = CurrentApplicationId();
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", id.c_str(), "flags",
                                     G_APPLICATION_HANDLES_OPEN, nullptr));
}

char** my_application_get_arguments(MyApplication* self) { return self->entrypoint_arguments; }
