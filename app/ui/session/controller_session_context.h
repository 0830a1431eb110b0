// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerSessionContext: the session screen's view of the application
// controller (settings, account, trusted devices, removeSession,
// linkHostToAccount and its change notifications). Main thread only.
#pragma once

#include <memory>

#include "app/ui/session/session_screen_context.h"

namespace vx {

class AppController;

class ControllerSessionContext : public SessionScreenContext {
 public:
  explicit ControllerSessionContext(std::shared_ptr<AppController> controller);

  bool floatingSessionTools() const override;
  bool showSessionStats() const override;
  bool loggedIn() const override;
  bool trustedDevice(const std::string& vxId) const override;
  void removeSession(const std::shared_ptr<SessionEngine>& engine) override;
  Task<bool> linkHostToAccount(std::shared_ptr<SessionEngine> engine) override;
  Subscription observe(std::function<void()> fn) override;

 private:
  std::shared_ptr<AppController> controller_;
};

}  // namespace vx
