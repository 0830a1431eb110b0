// SPDX-License-Identifier: GPL-3.0-or-later
// SplashScreen: what the window shows while the application controller
// starts: the animated mark and the product name on the page background.
// It lasts at least kMinimum, ends as soon as the controller is ready after
// that (cutting the animation short), and never lasts longer than kMaximum;
// onDone runs exactly once, and never after the splash is gone. Timers run
// on the application scheduler (a virtual clock in tests). Main thread only.
#pragma once

#include <gtkmm/eventbox.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/ui/common/vx_splash_mark.h"
#include "base/timer.h"

namespace vx {

class SplashScreen : public Gtk::EventBox {
 public:
  static constexpr std::chrono::milliseconds kMinimum{900};
  static constexpr std::chrono::milliseconds kMaximum{4000};

  SplashScreen(bool ready, std::function<void()> onDone);
  ~SplashScreen() override;

  // The controller's ready flag; a change from false to true schedules the end.
  void setReady(bool ready);
  bool finished() const { return finished_; }
  VxSplashMark& mark() { return mark_; }

 private:
  void schedule();
  void finish();

  VxSplashMark mark_;
  std::function<void()> onDone_;
  std::int64_t createdMicros_;
  bool ready_ = false;
  bool finished_ = false;
  Timer maximum_;
  Timer minimum_;
};

}  // namespace vx
