// SPDX-License-Identifier: GPL-3.0-or-later
// SessionScreenContext: what the session screen needs of the application
// beside its engine: two display settings, whether the user is signed in
// and which devices the account trusts (for the link tool), removing a
// session when its screen is closed, linking the host to the account, and
// a notification when any of these change. The program's implementation
// reads the application controller; tests give their own. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/stream.h"
#include "base/task.h"

namespace vx {

class SessionEngine;

class SessionScreenContext {
 public:
  virtual ~SessionScreenContext() = default;

  virtual bool floatingSessionTools() const = 0;
  virtual bool showSessionStats() const = 0;
  virtual bool loggedIn() const = 0;
  // True when the device is a key of the account's trusted devices.
  virtual bool trustedDevice(const std::string& vxId) const = 0;
  virtual void removeSession(const std::shared_ptr<SessionEngine>& engine) = 0;
  // True when the host accepted; raises the account service's error.
  virtual Task<bool> linkHostToAccount(std::shared_ptr<SessionEngine> engine) = 0;
  virtual Subscription observe(std::function<void()> fn) = 0;
};

}  // namespace vx
