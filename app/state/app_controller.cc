// SPDX-License-Identifier: GPL-3.0-or-later
// AppController: construction of the parts, the process-wide instance, the
// desktop lifecycle, the settings and disposal.
#include "app/state/app_controller.h"

#include "base/log.h"

namespace vx {

std::shared_ptr<AppController> AppController::create(ControllerFacilities facilities) {
  auto controller = std::shared_ptr<AppController>(new AppController(std::move(facilities)));
  AppController* raw = controller.get();
  controller->core_.bind(std::weak_ptr<AppController>(controller), [raw] { raw->notifyListeners(); });
  return controller;
}

std::shared_ptr<AppController> AppController::instance(std::function<ControllerFacilities()> make) {
  // Lives until the process ends, like the program's state container; never
  // destroyed, so no static destructor runs after the main loop is gone.
  static auto* theController = new std::shared_ptr<AppController>();
  if (!*theController) *theController = create(make ? make() : ControllerFacilities::defaults());
  return *theController;
}

AppController::AppController(ControllerFacilities facilities) : core_(std::move(facilities)) {
  // The parts in the order they use each other; the links back up (a
  // "registered" answer to the account, the service's history to the
  // directory, a hosted session's change to the window policy) go through
  // the controller. Nothing is read from disk or the network here.
  identity_ = std::make_unique<DeviceIdentity>(
      core_, [this](const RegisteredMessage& message) { return account_->adoptRegistration(message); });
  account_ = std::make_unique<AccountBook>(core_, *identity_, [this](std::vector<SessionRecord> records) {
    return sessions_->mergeHistory(std::move(records));
  });
  sessions_ = std::make_unique<SessionDirectory>(
      core_, *identity_, *account_, [this] { spawn(incoming_->syncHostWindow(), "host window failed: "); });
  incoming_ = std::make_unique<IncomingPolicy>(core_, *account_, *sessions_);
}

AppController::~AppController() { dispose(); }

// ---- Lifecycle ----

Task<void> AppController::refreshPermissions() {
  auto self = shared_from_this();
  auto status = co_await core_.input->permissions();
  if (core_.disposed) co_return;
  permissions_ = status;
  core_.notify();
}

void AppController::didChangeAppLifecycleState(AppLifecycleState state) {
  core_.lifecycleState = state;
  if (state == AppLifecycleState::resumed && incoming_->requests().empty()) {
    spawn(core_.notifyChannel->cancelIncoming(), "notification withdrawal failed: ");
  }
}

Task<void> AppController::copyToClipboard(std::string text) {
  auto clipboard = core_.facilities.clipboard;
  if (clipboard) co_await clipboard->writeText(std::move(text));
}

void AppController::clearPendingLink() {
  if (!pendingLink_) return;
  pendingLink_.reset();
  core_.notify();
}

// ---- Settings ----

Task<void> AppController::setPermanentPassword(std::optional<std::string> password) {
  auto self = shared_from_this();
  // Only the digest is kept; the password itself is never stored.
  std::optional<std::string> digest;
  if (password) digest = CryptoService::sha256Hex(std::string_view(*password));
  co_await core_.store->savePermanentPasswordHash(std::move(digest));
  AppSettings next = core_.settings;
  next.permanentPasswordSet = password.has_value();
  co_await updateSettings(std::move(next));
}

ServerAddress AppController::serverWithoutSettings() const {
  return chooseServer({core_.systemServer, {core_.facilities.signalingUrl, core_.facilities.apiBaseUrl, ""}});
}

Task<void> AppController::updateSettings(AppSettings next) {
  auto self = shared_from_this();
  const bool acceptsChanged = next.acceptsIncoming != core_.settings.acceptsIncoming;
  const bool trustChanged = next.trustAccountDevices != core_.settings.trustAccountDevices;
  const ServerAddress previousServer = core_.server;
  core_.settings = next;
  if (core_.chosenServer() != previousServer && account_->isLoggedIn()) {
    // The tokens belong to the old service: sign out there before moving.
    co_await account_->logout();
    if (core_.disposed) co_return;
  }
  core_.useChosenServer();
  core_.telemetry->setEnabled(next.telemetry);
  co_await core_.store->saveSettings(next);
  if (core_.disposed) co_return;
  if ((acceptsChanged || trustChanged) && identity_->deviceKeys()) {
    try {
      co_await core_.signaling->updateRegistration(identity_->reregistrationMessage());
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("registration update failed: ") + e.what());
    }
  }
  if (trustChanged) co_await account_->updateTrustedFlag();
  co_await account_->uploadAccessLists();
  core_.notify();
}

void AppController::dispose() {
  if (core_.disposed) return;
  core_.disposed = true;
  statusSub_.cancel();
  messagesSub_.cancel();
  linksSub_.cancel();
  telemetryTimer_.cancel();
  incoming_->dispose();
  account_->dispose();
  sessions_->dispose();
  core_.signaling->dispose();
  core_.deepLinks->dispose();
  core_.api->dispose();
  core_.telemetry->dispose();
  core_.store->dispose();
}

}  // namespace vx
