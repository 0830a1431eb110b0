// SPDX-License-Identifier: GPL-3.0-or-later
// AppController: the application's state, observable as one. It builds the
// shared services (ControllerCore) and the four parts that hold the state
// and its operations, runs the start-up in its fixed order, dispatches the
// signaling service's messages to the parts and disposes everything:
//   identity()  DeviceIdentity    who this device is, its registration
//   account()   AccountBook       the account, contacts, presence, linking
//   sessions()  SessionDirectory  every session and the history
//   incoming()  IncomingPolicy    requests, lock-out, session password,
//                                 the window while hosting
// It keeps what spans the parts itself: the settings (a change reaches the
// registration and the account service), the permanent password, the
// provisioning file, the input permissions, the pending deep link and the
// desktop lifecycle.
//
// Screens observe the controller and call the part they use; every
// state-changing user action goes through one operation, and observers are
// notified once per operation. Runs headless: no widget anywhere. Owned
// through shared_ptr (create(), or instance() for the program's one
// controller); every coroutine that suspends keeps the controller (and so
// every part) alive and stops once it is disposed. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/models.h"
#include "app/state/account_book.h"
#include "app/state/app_lifecycle_state.h"
#include "app/state/controller_core.h"
#include "app/state/controller_facilities.h"
#include "app/state/device_identity.h"
#include "app/state/incoming_policy.h"
#include "app/state/session_directory.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"

namespace vx {

class AppController : public Observable, public std::enable_shared_from_this<AppController> {
 public:
  static constexpr Duration kTelemetryPeriod = std::chrono::seconds(1800);
  static constexpr std::size_t kMinProvisionedPasswordLength = 8;

  // A new controller over the given seams. Reads nothing yet: init() does.
  static std::shared_ptr<AppController> create(ControllerFacilities facilities);
  // The program's controller, created on first use with the seams `make`
  // gives (the real ones when empty); later calls ignore `make`.
  static std::shared_ptr<AppController> instance(std::function<ControllerFacilities()> make = {});
  ~AppController() override;
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // ---- The parts ----
  DeviceIdentity& identity() { return *identity_; }
  const DeviceIdentity& identity() const { return *identity_; }
  AccountBook& account() { return *account_; }
  const AccountBook& account() const { return *account_; }
  SessionDirectory& sessions() { return *sessions_; }
  const SessionDirectory& sessions() const { return *sessions_; }
  IncomingPolicy& incoming() { return *incoming_; }
  const IncomingPolicy& incoming() const { return *incoming_; }

  // ---- Services ----
  const std::shared_ptr<LocalStore>& store() const { return core_.store; }
  const std::shared_ptr<CryptoService>& crypto() const { return core_.crypto; }
  const std::shared_ptr<SignalingClient>& signaling() const { return core_.signaling; }
  const std::shared_ptr<ApiClient>& api() const { return core_.api; }
  const std::shared_ptr<InputInjector>& input() const { return core_.input; }
  const std::shared_ptr<Telemetry>& telemetry() const { return core_.telemetry; }
  // Desktop notifications of incoming requests (the screens set their texts).
  NotifyChannel& notifications() { return *core_.notifyChannel; }
  // The shell functions channel (launch at login), for the settings screen.
  const std::shared_ptr<AppShellChannel>& appShell() const { return core_.appShell; }
  DeepLinks& deepLinks() { return *core_.deepLinks; }

  // ---- State kept here ----
  bool ready() const { return ready_; }
  const AppSettings& settings() const { return core_.settings; }
  const PermissionStatus& permissions() const { return permissions_; }
  const std::optional<DeepLinkTarget>& pendingLink() const { return pendingLink_; }
  AppLifecycleState lifecycleState() const { return core_.lifecycleState; }
  bool disposed() const { return core_.disposed; }

  // ---- Start-up and lifecycle ----
  // The start-up in its fixed order; ready becomes true before signaling
  // is attempted. Called once, after the first frame.
  Task<void> init();
  // Cancels timers and subscriptions, disposes every session and the
  // services. A second call does nothing.
  void dispose();
  Task<void> refreshPermissions();
  void didChangeAppLifecycleState(AppLifecycleState state);
  Task<void> copyToClipboard(std::string text);
  // The shell took the pending link: forget it.
  void clearPendingLink();

  // ---- Settings ----
  // Stores the settings; a change the signaling service knows re-registers,
  // the account-trust flag and the access lists go to the account service.
  Task<void> updateSettings(AppSettings settings);
  // Stores the digest of the permanent password (none: removes it).
  Task<void> setPermanentPassword(std::optional<std::string> password);

  // The server the services talk to now (ServerAddress explains where it
  // comes from), and the one without the settings' choice.
  const ServerAddress& server() const { return core_.server; }
  ServerAddress serverWithoutSettings() const;
  // The current server as links carry it (linkFormOf): empty for the
  // public service, and for a server that links cannot name.
  std::string linkServer() const { return linkFormOf(core_.server); }

  // ---- Provisioning file ----
  Task<void> applyProvisioning();

 private:
  explicit AppController(ControllerFacilities facilities);

  // Reads the administrator's system file naming the server, when there is one.
  Task<void> loadSystemServer();
  void onSignalingStatus(SignalingStatus status);
  void dispatch(const SignalingMessage& message);

  ControllerCore core_;
  std::unique_ptr<DeviceIdentity> identity_;
  std::unique_ptr<AccountBook> account_;
  std::unique_ptr<SessionDirectory> sessions_;
  std::unique_ptr<IncomingPolicy> incoming_;

  bool ready_ = false;
  bool initStarted_ = false;
  PermissionStatus permissions_;
  std::optional<DeepLinkTarget> pendingLink_;

  // Subscriptions and timers made by init().
  Subscription statusSub_;
  Subscription messagesSub_;
  Subscription linksSub_;
  Timer telemetryTimer_;
};

}  // namespace vx
