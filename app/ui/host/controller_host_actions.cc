// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/controller_host_actions.h"

#include "app/state/app_controller.h"
#include "app/ui/host/end_hosted_session.h"

namespace vx {

ControllerHostActions::ControllerHostActions(std::shared_ptr<AppController> controller,
                                             std::shared_ptr<rt::WindowManager> window)
    : controller_(std::move(controller)), window_(std::move(window)) {}

Task<void> ControllerHostActions::endSession(std::shared_ptr<SessionEngine> engine) {
  return endHostedSession(controller_, std::move(engine));
}

void ControllerHostActions::expandWindow() {
  spawn(controller_->incoming().expandHostWindow(), "host window failed: ");
}

void ControllerHostActions::dragWindow() {
  // The window manager is optional: with a null pointer a drag does nothing.
  if (window_) window_->startDragging();
}

}  // namespace vx
