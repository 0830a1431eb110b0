// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/end_hosted_session.h"

#include "app/state/app_controller.h"
#include "base/log.h"

namespace vx {

Task<void> endHostedSession(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine) {
  if (!controller || !engine) co_return;
  try {
    co_await engine->end("ended_by_host");
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("session end failed: ") + e.what());
  }
  // Checked after the await, because the controller may have been disposed while the ending was
  // pending.
  if (!controller->disposed()) controller->sessions().removeSession(engine);
}

}  // namespace vx
