// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenViewRig: one screen (the address book, the settings) in a real
// window with the overlay host for dialogs and snack bars, over a headless
// controller whose seams are all faked (ControllerTestRig), with virtual
// time and reduced motion so that dialogs open and close at once. The
// language follows the settings as under the application root. Also finds
// widgets in the window's tree and presses buttons. Header-only because the
// shared test support library has no widgets. Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/common/vx_button.h"
#include "base/virtual_scheduler.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/loop.h"
#include "tests/ui/follow_settings.h"
#include "tests/ui/shell_view/shell_view_rig.h"
#include "tests/ui/ui_test_env.h"

namespace vx::test {

template <class Screen>
class ScreenViewRig {
 public:
  template <class... Args>
  ScreenViewRig(VirtualScheduler& sched, const std::string& lang, int width, int height, Args&&... args) : rig(sched) {
    initGtk();
    c = rig.start();
    rig.run(c->updateSettings(c->settings().copyWith([&](AppSettings& s) { s.locale = lang; })));
    locale.setLocale(lang);
    localeSub = followSettings(*c, locale, theme);
    screen = std::make_unique<Screen>(c, locale, std::forward<Args>(args)...);
    host = std::make_unique<VxOverlayHost>(*screen);
    window.get_style_context()->add_class("vx-root");
    window.set_default_size(width, height);
    window.add(*host);
    window.show_all();
    rig.settleUntil([&] { return screen->get_mapped() && screen->get_allocated_width() > 1; });
    rig.settle();
  }
  ~ScreenViewRig() {
    host.reset();
    screen.reset();
    rig.settle();
  }

  void settle() { rig.settle(); }
  void settleUntil(const std::function<bool()>& pred) { rig.settleUntil(pred); }
  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  // The open dialog panel of type P, or nullptr.
  template <class P>
  P* dialog() {
    auto all = findAll<P>(window);
    return all.empty() ? nullptr : all.back();
  }
  // The text of the snack bar shown, or "".
  std::string snack() {
    for (auto* box : findAll<Gtk::Box>(window)) {
      if (!box->get_style_context()->has_class("vx-snack")) continue;
      for (auto* label : findAll<Gtk::Label>(*box)) return label->get_text();
    }
    return "";
  }
  // Draws the window after the layout settled and saves it as an artefact.
  std::string shoot(const std::string& name) {
    settle();
    runLoopFor(std::chrono::milliseconds(40));
    return saveScreenshot(window, name);
  }

  ControllerTestRig rig;
  std::shared_ptr<AppController> c;
  VxThemeManager theme;
  LocaleState locale{"en"};
  Subscription localeSub;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<VxOverlayHost> host;
  Gtk::Window window;  // destroyed first: its content is owned above
};

// A press of a button of the common controls, as a click would do it.
inline void press(VxButton& button) { button.button().clicked(); }
inline void press(Gtk::Button& button) { button.clicked(); }

}  // namespace vx::test
