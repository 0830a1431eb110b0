// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceWindow: the shell of one test device (a controller against the real
// vexel-server, see tests/integration/controller/controller_fixture.h) in a
// real window on the test display, in a language of its own; the real GLib
// main loop drives it. Widgets are found in the window's tree. Header-only:
// the shared test support library has no widgets. Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/l10n/locale_state.h"
#include "app/theme/vx_overlay_host.h"
#include "app/ui/home/home_screen.h"
#include "app/ui/shell/app_shell.h"
#include "tests/integration/controller/controller_fixture.h"
#include "tests/support/fake_tray.h"
#include "tests/ui/shell_view/shell_view_rig.h"

namespace vx::test {

class DeviceWindow {
 public:
  DeviceWindow(Device& device, const std::string& lang = "en", int width = 1100, int height = 760) : device_(device) {
    initGtk();
    setLanguage(lang);
    localeSub_ = device_->observe([this] { locale.setLocale(device_->settings().locale); });
    shell = std::make_unique<AppShell>(device_.controller, locale, tray, device_.window);
    host = std::make_unique<VxOverlayHost>(*shell);
    window.set_default_size(width, height);
    window.add(*host);
    window.show_all();
    EXPECT_TRUE(runLoopUntil([&] { return shell->get_mapped() && shell->get_allocated_width() == width; }, 10s));
    runLoopFor(50ms);
  }
  ~DeviceWindow() {
    localeSub_.cancel();
    shell.reset();
    runLoopFor(20ms);
  }

  void setLanguage(const std::string& lang) {
    await(device_->updateSettings(device_->settings().copyWith([&](AppSettings& s) { s.locale = lang; })));
    locale.setLocale(lang);
  }
  HomeScreen& home() { return *dynamic_cast<HomeScreen*>(shell->page(AppShell::kHomePage)); }
  template <class W>
  std::vector<W*> all() {
    return findAll<W>(window);
  }
  // Waits until exactly `count` widgets of type W are shown.
  template <class W>
  bool waitFor(std::size_t count, std::chrono::milliseconds limit = 15s) {
    return runLoopUntil([&] { return all<W>().size() == count; }, limit);
  }

  LocaleState locale{"en"};
  std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
  std::unique_ptr<AppShell> shell;
  std::unique_ptr<VxOverlayHost> host;
  Gtk::Window window;  // destroyed first: its content is owned above

 private:
  Device& device_;
  Subscription localeSub_;
};

}  // namespace vx::test
