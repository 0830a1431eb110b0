// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerCore: what the parts of the application controller share: the
// services the controller builds (store, crypto, signaling, input, telemetry,
// deep links, account service, shell channels, the compact host window), the
// settings, the desktop lifecycle, the disposed flag, and the two links back
// to the controller: `notify` (its observers are told) and `retain` (keeps
// the whole controller, and so every part, alive across a wait).
//
// Owned by AppController, which outlives every part; the parts hold a
// reference to it. Reads nothing from disk or the network on construction.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/models/app_settings.h"
#include "app/services/account/api_client.h"
#include "app/services/account/telemetry.h"
#include "app/services/crypto/crypto_service.h"
#include "app/services/desktop/app_shell_channel.h"
#include "app/services/desktop/deep_links.h"
#include "app/services/desktop/host_window_mode.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/desktop/notify_channel.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/storage/local_store.h"
#include "app/state/app_lifecycle_state.h"
#include "app/state/controller_facilities.h"

namespace vx {

class ControllerCore {
 public:
  // Builds the services in their fixed order: the compact host window
  // first, then the store, crypto, signaling, input, telemetry, deep links,
  // the account service and the shell channels.
  explicit ControllerCore(ControllerFacilities facilities);
  ControllerCore(const ControllerCore&) = delete;
  ControllerCore& operator=(const ControllerCore&) = delete;

  const ControllerFacilities facilities;
  const std::unique_ptr<HostWindowMode> hostWindow;
  const std::shared_ptr<LocalStore> store;
  const std::shared_ptr<CryptoService> crypto;
  const std::shared_ptr<SignalingClient> signaling;
  const std::shared_ptr<InputInjector> input;
  const std::shared_ptr<Telemetry> telemetry;
  const std::unique_ptr<DeepLinks> deepLinks;
  const std::shared_ptr<ApiClient> api;
  const std::shared_ptr<AppShellChannel> appShell;
  const std::shared_ptr<NotifyChannel> notifyChannel;

  AppSettings settings;
  // The server the administrator's system file names (nothing before the
  // start-up read it), and the one the services talk to now.
  ServerAddress systemServer;
  ServerAddress server;
  const std::shared_ptr<CertificatePin> certificatePin;
  AppLifecycleState lifecycleState = AppLifecycleState::resumed;
  bool disposed = false;

  // The server of the strongest source: the settings, the system file, the
  // environment or compiled default.
  ServerAddress chosenServer() const;
  // Points signaling, the account service, telemetry and the certificate
  // pin at `chosenServer()`; true when that changed the server.
  bool useChosenServer();

  // Tells the controller's observers (nothing once disposed).
  void notify() const;
  // The controller, kept alive by the holder: every part's coroutine holds
  // one across its waits. Empty while the controller is being destroyed.
  std::shared_ptr<void> retain() const { return owner_.lock(); }
  // Appends an entry to the connection log without waiting for the write.
  void logConnection(std::string_view event, std::string remote, std::string detail) const;

  // Set once by the controller that owns this core.
  void bind(std::weak_ptr<void> owner, std::function<void()> notify);

 private:
  std::weak_ptr<void> owner_;
  std::function<void()> notify_;
};

}  // namespace vx
