// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_request_loop.h"

#include "app/state/app_controller.h"
#include "app/ui/shell/shell_screens.h"
#include "base/scheduler.h"

namespace vx {

// Turns shell rebuilds into at most one running dialog loop. onRebuild() raises running_ and posts
// the start; run() then shows requests one after another and lowers the flag when none is left or
// there is no window.
ShellRequestLoop::ShellRequestLoop(std::shared_ptr<AppController> controller, ShellScreens& screens, WindowOf window)
    : controller_(std::move(controller)), screens_(screens), window_(std::move(window)) {}

void ShellRequestLoop::onRebuild() {
  if (running_ || controller_->incoming().requests().empty()) return;
  // Raised before posting, so rebuilds that come before the posted start do not queue a second
  // loop.
  running_ = true;
  currentScheduler()->post([this, alive = lifetime_.token()] {
    if (alive.alive()) spawn(run(this, alive), "request dialog failed: ");
  });
}

// Static because the object may go away during the await: self is used only after a fresh check of
// alive.
Task<void> ShellRequestLoop::run(ShellRequestLoop* self, WeakToken alive) {
  auto controller = self->controller_;
  while (alive.alive()) {
    Gtk::Window* window = self->window_();
    if (!window || controller->incoming().requests().empty()) break;
    // Copied, since the list can change while the dialog is open.
    IncomingRequest first = controller->incoming().requests().front();
    co_await self->screens_.showIncomingRequest(*window, std::move(first));
  }
  if (alive.alive()) self->running_ = false;
}

}  // namespace vx
