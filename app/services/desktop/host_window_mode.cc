// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/host_window_mode.h"

#include <exception>

namespace vx {

namespace {

// Runs one window step; a failing step is skipped and the next one still runs.
template <typename F>
void step(F&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
  } catch (...) {
  }
}

}  // namespace

HostWindowMode::HostWindowMode(std::shared_ptr<rt::WindowManager> window) : window_(std::move(window)) {}

Task<void> HostWindowMode::enter() {
  if (active_) co_return;
  active_ = true;
  auto w = window_;
  if (!w) co_return;
  step([&] {
    wasVisible_ = w->isVisible();
    wasMaximized_ = w->isMaximized();
    if (wasMaximized_) w->unmaximize();
  });
  // Cleared first, so that a failed read leaves no rectangle from an earlier round and exit() uses
  // the fallback size.
  savedBounds_.reset();
  // Read after unmaximizing, so that the normal rectangle is saved and not the maximized one.
  step([&] { savedBounds_ = w->bounds(); });
  step([&] { w->setTitleBarStyle(rt::TitleBarStyle::Hidden, false); });
  step([&] {
    // The minimum is lowered first because the normal one, 960 by 620, is larger than the compact
    // size.
    w->setMinimumSize(kCompactWidth, kCompactHeight);
    w->setSize(kCompactWidth, kCompactHeight);
  });
  step([&] { w->alignBottomRight(); });
  step([&] { w->setAlwaysOnTop(true); });
  step([&] { w->show(false); });
}

Task<void> HostWindowMode::exit() {
  if (!active_) co_return;
  active_ = false;
  auto w = window_;
  if (!w) co_return;
  step([&] {
    w->setAlwaysOnTop(false);
    w->setTitleBarStyle(rt::TitleBarStyle::Normal, true);
  });
  step([&] { w->setMinimumSize(kNormalMinWidth, kNormalMinHeight); });
  step([&] {
    if (savedBounds_) {
      w->setBounds(*savedBounds_);
    } else {
      w->setSize(kFallbackWidth, kFallbackHeight);
      w->center();
    }
  });
  // Maximizing follows the restored bounds, so that they remain the size to return to.
  step([&] {
    if (wasMaximized_) w->maximize();
  });
  step([&] {
    if (!wasVisible_) w->hide();
  });
}

}  // namespace vx
