// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/controller_history_source.h"

#include "app/state/app_controller.h"

namespace vx {

// Forwards each history call to the shared controller and keeps no copy of the records, so every
// read asks the controller's sessions again.
ControllerHistorySource::ControllerHistorySource(std::shared_ptr<AppController> controller)
    : controller_(std::move(controller)) {}

std::vector<SessionRecord> ControllerHistorySource::history() const { return controller_->sessions().history(); }

void ControllerHistorySource::clearHistory() {
  // The clear is spawned as a task, so the caller gets no result back from it.
  spawn(controller_->sessions().clearHistory(), "history clear failed: ");
}

Subscription ControllerHistorySource::observeHistory(std::function<void()> fn) {
  return controller_->observe(std::move(fn));
}

}  // namespace vx
