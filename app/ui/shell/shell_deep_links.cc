// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_deep_links.h"

#include "app/services/session/session_engine.h"
#include "app/state/app_controller.h"
#include "app/ui/shell/shell_screens.h"
#include "base/scheduler.h"

namespace vx {

ShellDeepLinks::ShellDeepLinks(std::shared_ptr<AppController> controller, ShellScreens& screens, WindowOf window,
                               OpenSession openSession)
    : controller_(std::move(controller)),
      screens_(screens),
      window_(std::move(window)),
      openSession_(std::move(openSession)) {}

void ShellDeepLinks::onRebuild() {
  const auto& pending = controller_->pendingLink();
  // Rebuilds until the posted handler runs see the same pending target.
  if (!pending || taking_) return;
  taking_ = true;
  last_ = pending->identifier;
  currentScheduler()->post([this, alive = lifetime_.token(), target = *pending] {
    if (!alive.alive()) return;
    taking_ = false;
    spawn(handle(this, alive, target), "deep link failed: ");
  });
}

Task<void> ShellDeepLinks::handle(ShellDeepLinks* self, WeakToken alive, DeepLinkTarget target) {
  auto controller = self->controller_;
  controller->clearPendingLink();
  if (!alive.alive()) co_return;
  if (target.server && *target.server != controller->linkServer()) {
    // The device lives on another server: never move there silently, and
    // never ask this server for it. Once moved, the connect sheet waits for
    // the user (the new registration is still on its way).
    Gtk::Window* window = self->window_();
    if (!window) co_return;
    const bool moved = co_await self->screens_.confirmServerSwitch(*window, *target.server);
    if (!moved || !alive.alive() || controller->disposed()) co_return;
    AppSettings next = controller->settings();
    next.server = *serverFromLinkForm(*target.server);
    co_await controller->updateSettings(std::move(next));
    if (!alive.alive()) co_return;
    if (Gtk::Window* again = self->window_()) {
      self->screens_.showConnectSheet(*again, ConnectSheetRequest{target.identifier, std::nullopt, target.password});
    }
    co_return;
  }
  // Also one still waiting for the host's answer.
  for (const auto& live : controller->sessions().clientSessions()) {
    if (isFinal(live->phase()) || !live->remotePeer() || live->remotePeer()->vxId != target.identifier) continue;
    if (self->openSession_) self->openSession_(live);
    co_return;
  }
  if (!target.password || target.password->empty()) {
    if (Gtk::Window* window = self->window_()) {
      self->screens_.showConnectSheet(*window, ConnectSheetRequest{target.identifier, std::nullopt, target.password});
    }
    co_return;
  }
  std::shared_ptr<SessionEngine> engine;
  try {
    engine = co_await controller->sessions().connectTo(target.identifier, *target.password);
  } catch (const std::exception&) {
    // No error of its own: the sheet lets the user correct the password.
  }
  // Signed out there is no account to take the device in: asking the
  // controller then only ends in its refusal notice, as without a screen.
  if (engine && target.link && !controller->account().isLoggedIn()) controller->account().linkWhenConnected(engine);
  if (!alive.alive()) co_return;
  Gtk::Window* window = self->window_();
  if (!window) co_return;
  if (!engine) {
    self->screens_.showConnectSheet(*window, ConnectSheetRequest{target.identifier, std::nullopt, target.password});
    co_return;
  }
  if (self->openSession_) self->openSession_(engine);
  if (!target.link || !controller->account().isLoggedIn()) co_return;
  // A link never takes a device into the account on its own: the user
  // confirms in a sheet that names the device.
  bool confirmed = co_await self->screens_.confirmDeviceLink(*window, engine);
  if (confirmed && !controller->disposed()) controller->account().linkWhenConnected(engine);
}

}  // namespace vx
