// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/connect_trackers.h"

#include "app/state/app_controller.h"
#include "app/ui/home/session_outcome_watch.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

// Updates what is stored about a device from the outcome of a new session with it. Both functions
// normalise the ID first, so differently typed forms of one ID reach the same entry, then give
// SessionOutcomeWatch a callback that shares ownership of the controller. A failure whose reason
// is not the code below leaves the stored data as it was.
constexpr const char* kBadPassword = "bad_password";

bool refusedPassword(const SessionEngine& engine) {
  // Comparing with an engaged optional makes an engine without a reason count as not refused.
  return engine.reason() == std::optional<std::string>(kBadPassword);
}

}  // namespace

void trackRememberedPassword(std::shared_ptr<AppController> controller, const std::shared_ptr<SessionEngine>& engine,
                             std::string id, std::string password) {
  std::string device = VxIds::normalize(id);
  SessionOutcomeWatch::start(
      engine, [controller, device, password](SessionOutcomeWatch::Outcome outcome, const SessionEngine& e) {
        // The captured pointer keeps the controller object alive, but it may have been disposed
        // before the outcome arrives.
        if (controller->disposed()) return;
        if (outcome == SessionOutcomeWatch::Outcome::connected) {
          spawn(controller->store()->saveRemotePassword(device, password), "remembered password write failed: ");
        } else if (refusedPassword(e)) {
          // std::nullopt takes the place of a password here and drops the remembered one.
          spawn(controller->store()->saveRemotePassword(device, std::nullopt), "remembered password write failed: ");
        }
      });
}

void trackTrustedRefusal(std::shared_ptr<AppController> controller, const std::shared_ptr<SessionEngine>& engine,
                         std::string id) {
  std::string device = VxIds::normalize(id);
  SessionOutcomeWatch::start(engine,
                             [controller, device](SessionOutcomeWatch::Outcome outcome, const SessionEngine& e) {
                               if (controller->disposed() || outcome == SessionOutcomeWatch::Outcome::connected) return;
                               if (refusedPassword(e)) controller->account().setTrustedAccess(device, false);
                             });
}

}  // namespace vx
