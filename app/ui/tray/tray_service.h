// SPDX-License-Identifier: GPL-3.0-or-later
// TrayService: the application's permanent presence in the system tray. One
// icon whose menu shows whether the device can be reached or is being
// controlled, its ID and session password, and the commands that need no
// window (copy the ID, renew the password, switch incoming access, end every
// session, open the settings, quit). It also keeps the window's close
// prevention in step with the run-in-background setting: while that is on,
// closing the window hides it.
//
// It reads the controller directly and calls its operations, keeping no copy
// of the application state; every controller notification schedules one
// menu rebuild 150 ms later, so a burst of changes costs one rebuild. The
// tray and the window are platform facilities; either may be missing.
// Created once the controller is ready and owned by the shell through
// shared_ptr; actions that wait keep it alive. Main thread only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/tray/tray_labels.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "runtime/connection.h"
#include "runtime/tray.h"
#include "runtime/window_manager.h"

namespace vx {

class AppController;
class SessionEngine;

class TrayService : public std::enable_shared_from_this<TrayService> {
 public:
  static constexpr Duration kRefreshDelay = std::chrono::milliseconds(150);
  // One fixed image for every state, an application asset.
  // The theme icon (data/icons/hicolor/22x22@2/status/vexel-tray.png).
  static constexpr const char* kIconName = "vexel-tray";
  static constexpr const char* kEndReason = "ended_by_host";

  static std::shared_ptr<TrayService> create(std::shared_ptr<AppController> controller, std::shared_ptr<rt::Tray> tray,
                                             std::shared_ptr<rt::WindowManager> window);
  ~TrayService();
  TrayService(const TrayService&) = delete;
  TrayService& operator=(const TrayService&) = delete;

  // Stores the labels. The first time it also shows the icon and starts
  // listening to the tray, the window and the controller. Every time it
  // applies the background mode and rebuilds the menu.
  Task<void> install(TrayLabels labels);
  // Stores the labels and, when installed, rebuilds the menu.
  Task<void> updateLabels(TrayLabels labels);
  // One event per click on "settings".
  Stream<Unit>& openSettingsRequests() { return openSettingsRequests_; }

  // A click on the menu item with this key (keys not in the menu do nothing).
  void onTrayMenuItemClick(const std::string& item);
  // The user asked to close the window while closing is prevented.
  void onWindowClose();
  Task<void> showWindow();
  // Ends every session, lets the window close, removes the icon and
  // destroys the window, which ends the program.
  Task<void> quit();
  // When installed: stops listening, removes the icon.
  Task<void> dispose();

  // The menu as the controller's current state makes it.
  std::vector<rt::TrayMenuItem> menuItems() const;
  // The first line of the menu; empty before labels are set.
  std::string statusLine() const;
  bool installed() const { return installed_; }
  // The last value given to the window's prevent-close switch.
  bool closePrevention() const { return closePrevention_; }

 private:
  TrayService(std::shared_ptr<AppController> controller, std::shared_ptr<rt::Tray> tray,
              std::shared_ptr<rt::WindowManager> window);

  void scheduleRefresh();
  void applyBackgroundMode();
  void rebuildMenu();
  // Hosted sessions first, then outgoing ones, each ended in turn; a
  // failure of one does not keep the others running.
  Task<void> endAllSessions();
  Task<void> toggleIncoming();
  Task<void> copyId();
  Task<void> openSettings();

  std::shared_ptr<AppController> controller_;
  std::shared_ptr<rt::Tray> tray_;
  std::shared_ptr<rt::WindowManager> window_;
  std::optional<TrayLabels> labels_;
  // The menu the tray shows now; none before the first and after dispose.
  std::optional<std::vector<rt::TrayMenuItem>> shownMenu_;
  bool installed_ = false;
  bool closePrevention_ = false;
  Stream<Unit> openSettingsRequests_;
  Timer refreshTimer_;
  Subscription controllerChanges_;
  rt::Connection trayClicks_;
  rt::Connection closeRequests_;
};

}  // namespace vx
