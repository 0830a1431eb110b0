// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of libapp.so, called once by the shell's runtime on the main
// loop, after the platform plugins and native channels are in place. It
// shows the window (unless the program was started with "--background"),
// makes the program's application controller over the real seams and the
// platform's facilities, and puts the application root into the runtime's
// view: theme and language from the settings, the splash, then the shell.
// The controller starts after the first drawn frame.
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/l10n/locale_state.h"
#include "app/services/desktop/mutter_clipboard.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/root/vexel_app.h"
#include "app/ui/shell/app_shell.h"
#include "app/ui/shell/gtk_text_clipboard.h"
#include "runtime/app_entry.h"
#include "runtime/deep_link_source.h"
#include "runtime/tray.h"
#include "runtime/window_manager.h"

namespace {

// What the application root needs for the whole run. The program ends with
// its window; these are never torn down before that.
struct AppRoot {
  std::shared_ptr<vx::AppController> controller;
  std::unique_ptr<vx::VxThemeManager> theme;
  std::unique_ptr<vx::LocaleState> locale;
};

AppRoot& appRoot() {
  static AppRoot* root = new AppRoot();
  return *root;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vexel_app_main(const vx::rt::AppContext* context) {
  if (!context || !context->container) return 1;
  // The toolkit is already running (the shell started it); gtkmm only needs
  // its C++ wrappers registered.
  Gtk::Main::init_gtkmm_internals();

  const auto& args = context->arguments;
  bool background = std::find(args.begin(), args.end(), std::string("--background")) != args.end();
  auto registry = context->registry;
  auto window = registry ? registry->find<vx::rt::WindowManager>() : nullptr;
  auto links = registry ? registry->find<vx::rt::DeepLinkSource>() : nullptr;
  auto tray = registry ? registry->find<vx::rt::Tray>() : nullptr;
  if (window && !background) {
    window->show(true);
    window->focus();
  }

  AppRoot& root = appRoot();
  std::weak_ptr<vx::rt::Messenger> messenger = context->messenger;
  root.controller = vx::AppController::instance([messenger, window, links] {
    auto f = vx::ControllerFacilities::defaults(messenger);
    f.windowManager = window;
    f.deepLinkSource = links;
    f.clipboard = std::make_shared<vx::GtkTextClipboard>();
    // On GNOME Wayland a hosted session reaches the clipboard through the
    // compositor: the program does not have the focus while it is helped.
    if (auto host = vx::rt::MutterHost::forProcess())
      f.clipboard = std::make_shared<vx::MutterClipboard>(host, f.clipboard);
    return f;
  });
  root.theme = std::make_unique<vx::VxThemeManager>();
  root.locale = std::make_unique<vx::LocaleState>(root.controller->settings().locale);

  auto controller = root.controller;
  vx::LocaleState& locale = *root.locale;
  auto* app = Gtk::make_managed<vx::VexelApp>(controller, *root.theme, locale, [controller, &locale, tray, window] {
    return static_cast<Gtk::Widget*>(Gtk::make_managed<vx::AppShell>(controller, locale, tray, window));
  });
  // Started for the tray the window stays unmapped and draws no frame: the
  // device must still register and take requests.
  if (background) app->startWithoutFrame();
  // Dialogs, sheets and snack bars are layers of the window.
  auto* host = Gtk::make_managed<vx::VxOverlayHost>(*app);
  host->set_name("vexel-root");
  host->set_hexpand(true);
  host->set_vexpand(true);
  app->show();
  host->show();
  Gtk::Container* container = Glib::wrap(context->container);
  container->add(*host);
  if (auto* top = dynamic_cast<Gtk::Window*>(container->get_toplevel())) top->set_title(vx::VexelApp::kTitle);
  return 0;
}
