// SPDX-License-Identifier: GPL-3.0-or-later
// ShellRequestLoop: puts the controller's pending incoming requests before
// the user, one dialog at a time. A rebuild of the shell that finds a
// pending request while no loop runs starts one after the current frame;
// the loop shows the first pending request, waits until its dialog closes,
// and reads the list again, until it is empty or the shell is gone. It
// relies on the controller dropping a request once it was answered or
// expired. Main thread only; owned by the shell.
#pragma once

#include <functional>
#include <memory>

#include "base/lifetime.h"
#include "base/task.h"

namespace Gtk {
class Window;
}

namespace vx {

class AppController;
class ShellScreens;

class ShellRequestLoop {
 public:
  // The window dialogs go over; null once the shell is no longer shown.
  using WindowOf = std::function<Gtk::Window*()>;

  ShellRequestLoop(std::shared_ptr<AppController> controller, ShellScreens& screens, WindowOf window);

  void onRebuild();
  bool running() const { return running_; }

 private:
  static Task<void> run(ShellRequestLoop* self, WeakToken alive);

  std::shared_ptr<AppController> controller_;
  ShellScreens& screens_;
  WindowOf window_;
  bool running_ = false;
  Lifetime lifetime_;
};

}  // namespace vx
