// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerHostActions: the host-side views' actions on the controller
// (end "ended_by_host" then removeSession; expandHostWindow) and on the
// window facility (a drag). Main thread only.
#pragma once

#include <memory>

#include "app/ui/host/host_session_actions.h"
#include "runtime/window_manager.h"

namespace vx {

class AppController;

class ControllerHostActions : public HostSessionActions {
 public:
  ControllerHostActions(std::shared_ptr<AppController> controller, std::shared_ptr<rt::WindowManager> window);

  Task<void> endSession(std::shared_ptr<SessionEngine> engine) override;
  void expandWindow() override;
  void dragWindow() override;

 private:
  std::shared_ptr<AppController> controller_;
  std::shared_ptr<rt::WindowManager> window_;
};

}  // namespace vx
