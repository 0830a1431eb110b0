// SPDX-License-Identifier: GPL-3.0-or-later
// Ending a session this device hosts, the same way from every host-side
// view: the engine ends with the reason "ended_by_host", and once it has
// ended the session is removed from the controller (out of its lists, the
// engine released, observers told). Errors of the ending are logged. Main
// thread only.
#pragma once

#include <memory>

#include "base/task.h"

namespace vx {

class AppController;
class SessionEngine;

Task<void> endHostedSession(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine);

}  // namespace vx
