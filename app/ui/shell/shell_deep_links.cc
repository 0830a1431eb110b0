#include "app/ui/shell/shell_deep_links.h"

#include "app/core/scheduler.h"
#include "app/state/app_controller.h"
#include "app/ui/shell/shell_screens.h"

namespace vx {

ShellDeepLinks::ShellDeepLinks(std::shared_ptr<AppController> controller, ShellScreens& screens, WindowOf window,
                               OpenSession openSession)
    : controller_(std::move(controller)),
      screens_(screens),
      window_(std::move(window)),
      openSession_(std::move(openSession)) {}

void ShellDeepLinks::onRebuild() {
  const auto& pending = controller_->pendingLink();
  if (!pending || pending->identifier == last_) return;
  last_ = pending->identifier;
  currentScheduler()->post([this, alive = lifetime_.token(), target = *pending] {
    if (alive.alive()) spawn(handle(this, alive, target), "deep link failed: ");
  });
}

Task<void> ShellDeepLinks::handle(ShellDeepLinks* self, WeakToken alive, DeepLinkTarget target) {
  auto controller = self->controller_;
  controller->clearPendingLink();
  if (!alive.alive()) co_return;
  if (!target.password || target.password->empty()) {
    if (Gtk::Window* window = self->window_()) {
      self->screens_.showConnectSheet(*window, target.identifier, target.password);
    }
    co_return;
  }
  std::shared_ptr<SessionEngine> engine;
  try {
    engine = co_await controller->connectTo(target.identifier, *target.password);
  } catch (const std::exception&) {
    // No error of its own: the sheet lets the user correct the password.
  }
  if (engine && target.link) controller->linkWhenConnected(engine);
  if (!alive.alive()) co_return;
  Gtk::Window* window = self->window_();
  if (!window) co_return;
  if (engine) {
    if (self->openSession_) self->openSession_(engine);
  } else {
    self->screens_.showConnectSheet(*window, target.identifier, target.password);
  }
}

}  // namespace vx
