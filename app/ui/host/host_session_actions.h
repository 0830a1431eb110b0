// SPDX-License-Identifier: GPL-3.0-or-later
// HostSessionActions: what the host-side views do besides showing: end a
// hosted session (end it as the host, wait, then remove it so that it is
// archived and released), give the normal window back, and move the
// window by a drag. The program's implementation uses the controller and
// the window facility; tests give their own. Main thread only.
#pragma once

#include <memory>

#include "base/task.h"

namespace vx {

class SessionEngine;

class HostSessionActions {
 public:
  virtual ~HostSessionActions() = default;
  virtual Task<void> endSession(std::shared_ptr<SessionEngine> engine) = 0;
  virtual void expandWindow() = 0;
  virtual void dragWindow() = 0;
};

}  // namespace vx
