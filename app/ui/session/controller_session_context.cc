// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/controller_session_context.h"

#include "app/state/app_controller.h"

namespace vx {

// The controller must not be null, since each method dereferences it without a check.
ControllerSessionContext::ControllerSessionContext(std::shared_ptr<AppController> controller)
    : controller_(std::move(controller)) {}

bool ControllerSessionContext::floatingSessionTools() const { return controller_->settings().floatingSessionTools; }
bool ControllerSessionContext::showSessionStats() const { return controller_->settings().showSessionStats; }
bool ControllerSessionContext::loggedIn() const { return controller_->account().isLoggedIn(); }

// An id missing from the account's collection gives false; the login state is not consulted here.
bool ControllerSessionContext::trustedDevice(const std::string& vxId) const {
  return controller_->account().trustedDevices().count(vxId) > 0;
}

void ControllerSessionContext::removeSession(const std::shared_ptr<SessionEngine>& engine) {
  controller_->sessions().removeSession(engine);
}

Task<bool> ControllerSessionContext::linkHostToAccount(std::shared_ptr<SessionEngine> engine) {
  return controller_->account().linkHostToAccount(std::move(engine));
}

Subscription ControllerSessionContext::observe(std::function<void()> fn) { return controller_->observe(std::move(fn)); }

}  // namespace vx
