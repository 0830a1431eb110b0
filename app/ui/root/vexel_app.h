// SPDX-License-Identifier: GPL-3.0-or-later
// VexelApp: the application root. It follows the controller: on every
// notification it applies the theme mode and the language of the settings
// and hands the ready flag to the root view (splash, then shell). Before
// anything is drawn it asks for the end of the first drawn frame and starts
// the controller there, so the window appears before any start-up work; a
// start without a window starts it at once. Main thread only.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "app/l10n/locale_state.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/root/root_view.h"
#include "base/lifetime.h"
#include "base/stream.h"

namespace vx {

class VexelApp : public Gtk::Box {
 public:
  static constexpr const char* kTitle = "Vexel";

  VexelApp(std::shared_ptr<AppController> controller, VxThemeManager& theme, LocaleState& locale,
           RootView::MakeShell makeShell);
  ~VexelApp() override;

  // For a start without a window (the tray only): nothing will be drawn, so
  // the controller starts on the next turn of the loop instead of after the
  // first frame. Registration, the tray and requests then work hidden.
  void startWithoutFrame();

  RootView& root() { return root_; }
  bool started() const { return started_; }

 private:
  void follow();
  void watchFirstFrame();
  void stopWatchingFrames();
  void startController();

  std::shared_ptr<AppController> controller_;
  VxThemeManager& theme_;
  LocaleState& locale_;
  RootView root_;
  Subscription changes_;
  GdkFrameClock* clock_ = nullptr;
  gulong afterPaint_ = 0;
  sigc::connection realized_;
  bool started_ = false;
  Lifetime lifetime_;
};

}  // namespace vx
