// SPDX-License-Identifier: GPL-3.0-or-later
// RealScreenView: one screen in a real window, with the overlay host for
// dialogs and snack bars, over a controller that runs on the real GLib main
// loop (a Device of the controller tests against the real vexel-server).
// The language and the theme follow the settings as under the application
// root.
// Header-only because the shared test support library has no widgets.
// Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/l10n/locale_state.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_theme_manager.h"
#include "tests/support/loop.h"
#include "tests/ui/follow_settings.h"
#include "tests/ui/shell_view/shell_view_rig.h"
#include "tests/ui/ui_test_env.h"

namespace vx::test {

template <class Screen>
class RealScreenView {
 public:
  template <class... Args>
  RealScreenView(std::shared_ptr<AppController> controller, const std::string& lang, int width, int height,
                 Args&&... args)
      : c(std::move(controller)) {
    initGtk();
    await(c->updateSettings(c->settings().copyWith([&](AppSettings& s) { s.locale = lang; })));
    locale.setLocale(lang);
    localeSub = followSettings(*c, locale, theme);
    screen = std::make_unique<Screen>(c, locale, std::forward<Args>(args)...);
    host = std::make_unique<VxOverlayHost>(*screen);
    window.get_style_context()->add_class("vx-root");
    window.set_default_size(width, height);
    window.add(*host);
    window.show_all();
    EXPECT_TRUE(runLoopUntil([&] { return screen->get_mapped() && screen->get_allocated_width() > 1; }));
  }
  ~RealScreenView() {
    host.reset();
    screen.reset();
    runLoopFor(std::chrono::milliseconds(20));
  }

  template <class P>
  P* dialog() {
    auto all = findAll<P>(window);
    return all.empty() ? nullptr : all.back();
  }
  // Waits for the open dialog panel of type P.
  template <class P>
  P* waitDialog() {
    P* found = nullptr;
    runLoopUntil([&] { return (found = dialog<P>()) != nullptr; });
    return found;
  }
  // Brings the window to the front and waits until it has the focus.
  bool activate() {
    window.present();
    return runLoopUntil([&] { return window.is_active(); });
  }
  std::string shoot(const std::string& name) {
    runLoopFor(std::chrono::milliseconds(60));
    return saveScreenshot(window, name);
  }

  std::shared_ptr<AppController> c;
  VxThemeManager theme;
  LocaleState locale{"en"};
  Subscription localeSub;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<VxOverlayHost> host;
  Gtk::Window window;
};

}  // namespace vx::test
