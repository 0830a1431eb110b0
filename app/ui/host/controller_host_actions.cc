#include "app/ui/host/controller_host_actions.h"

#include "app/state/app_controller.h"

namespace vx {

ControllerHostActions::ControllerHostActions(std::shared_ptr<AppController> controller,
                                             std::shared_ptr<rt::WindowManager> window)
    : controller_(std::move(controller)), window_(std::move(window)) {}

Task<void> ControllerHostActions::endSession(std::shared_ptr<SessionEngine> engine) {
  auto controller = controller_;
  co_await engine->end("ended_by_host");
  controller->removeSession(engine);
}

void ControllerHostActions::expandWindow() { spawn(controller_->expandHostWindow(), "host window failed: "); }

void ControllerHostActions::dragWindow() {
  if (window_) window_->startDragging();
}

}  // namespace vx
