#include "shell/my_application.h"

#include <cstring>
#include <memory>

#include "runtime/project.h"
#include "runtime/view.h"
#include "shell/app_channel.h"
#include "shell/generated_plugin_registrant.h"
#include "shell/input_channel.h"
#include "shell/title_bar.h"

// Last: Xlib's macros (Success, None, ...) would break the headers above.
#include <gdk/gdkx.h>

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

constexpr char kApplicationId[] = "com.vexel.vexel";
constexpr char kTitle[] = "Vexel";

bool HasArgument(char** arguments, const char* wanted) {
  for (char** a = arguments; a && *a; ++a) {
    if (std::strcmp(*a, wanted) == 0) return true;
  }
  return false;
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
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  // Everything after the program name goes to the app, unchanged.
  char** argv = *arguments;
  self->entrypoint_arguments = g_strdupv(argv && argv[0] ? argv + 1 : argv);

  // The one switch of the program itself: answered before registration, so
  // it needs no display and starts nothing.
  if (HasArgument(self->entrypoint_arguments, "--version")) {
    g_print("vexel %s\n", VX_APP_VERSION);
    *exit_status = 0;
    return TRUE;
  }

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }
  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {}

MyApplication* my_application_new() {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId, "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}

char** my_application_get_arguments(MyApplication* self) { return self->entrypoint_arguments; }
