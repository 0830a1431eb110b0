// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/root/splash_screen.h"

#include "base/scheduler.h"

namespace vx {

// Shows an animated mark until the ready flag is set and a minimum time has passed, with a
// one-shot timer as the upper limit. The constructor and setReady() both go through schedule(),
// and each way out ends in finish(), where finished_ lets only the first through.
SplashScreen::SplashScreen(bool ready, std::function<void()> onDone)
    : onDone_(std::move(onDone)), createdMicros_(nowMonotonicMicros()) {
  set_name("vx-splash");
  get_style_context()->add_class("vx-root");
  mark_.set_halign(Gtk::ALIGN_CENTER);
  mark_.set_valign(Gtk::ALIGN_CENTER);
  add(mark_);
  show_all_children();
  mark_.start();
  maximum_ = Timer::once(kMaximum, [this] { finish(); });
  ready_ = ready;
  schedule();
}

SplashScreen::~SplashScreen() {
  maximum_.cancel();
  minimum_.cancel();
  mark_.stop();
}

void SplashScreen::setReady(bool ready) {
  const bool becameReady = ready && !ready_;
  ready_ = ready;
  if (becameReady) schedule();
}

// Ready 300 ms after creation leaves a 600 ms timer; ready after 1200 ms finishes at once.
void SplashScreen::schedule() {
  if (!ready_ || finished_) return;
  const auto elapsed = std::chrono::microseconds(nowMonotonicMicros() - createdMicros_);
  const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(kMinimum) - elapsed;
  if (remaining.count() > 0) {
    // Whole milliseconds, rounded up so the minimum is never cut short.
    minimum_ = Timer::once(std::chrono::ceil<std::chrono::milliseconds>(remaining), [this] { finish(); });
  } else {
    finish();
  }
}

void SplashScreen::finish() {
  if (finished_) return;
  finished_ = true;
  maximum_.cancel();
  minimum_.cancel();
  // The callback may remove this splash: nothing of it is touched after.
  if (auto done = std::move(onDone_)) done();
}

}  // namespace vx
