// SPDX-License-Identifier: GPL-3.0-or-later
// RootView: the window's content from the first frame on: the splash until
// it has run its course, then the shell, cross-faded over kFade (the
// incoming view over the outgoing one; with reduced motion the switch is
// immediate). The shell is made by the given function when it is first
// needed, so nothing of it exists while the splash shows. Main thread only.
#pragma once

#include <gtkmm/stack.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/ui/root/splash_screen.h"

namespace vx {

class RootView : public Gtk::Stack {
 public:
  static constexpr std::chrono::milliseconds kFade{420};
  // Makes the shell: a managed widget the view then holds.
  using MakeShell = std::function<Gtk::Widget*()>;

  RootView(bool ready, MakeShell makeShell);
  ~RootView() override;

  // The controller's ready flag.
  void setReady(bool ready);
  SplashScreen* splash() { return splash_.get(); }
  Gtk::Widget* shell() { return shell_; }

 private:
  void onSplashDone();
  void dropSplash();

  MakeShell makeShell_;
  std::unique_ptr<SplashScreen> splash_;
  Gtk::Widget* shell_ = nullptr;
  sigc::connection transitionDone_;
  sigc::connection idleDrop_;
};

}  // namespace vx
