// SPDX-License-Identifier: GPL-3.0-or-later
// AppController, continued: the start-up order, the periodic timers, the
// dispatcher of signaling messages and the one-shot provisioning file.
#include "app/services/identity/provisioning.h"
#include "app/services/storage/file_io.h"
#include "app/state/app_controller.h"
#include "base/log.h"
#include "base/type_name.h"

namespace vx {

Task<void> AppController::init() {
  if (initStarted_ || core_.disposed) co_return;
  initStarted_ = true;
  auto self = shared_from_this();

  // Step 1, observing the desktop lifecycle, is the shell's job: it calls
  // didChangeAppLifecycleState.
  core_.settings = co_await core_.store->loadSettings();
  co_await loadSystemServer();
  core_.useChosenServer();
  co_await account_->load();
  co_await sessions_->load();
  co_await core_.api->init();
  if (core_.disposed) co_return;

  co_await identity_->detect();
  if (core_.disposed) co_return;
  co_await identity_->loadKeysAndId();
  co_await incoming_->load();
  core_.telemetry->setEnabled(core_.settings.telemetry);
  co_await refreshPermissions();
  if (core_.disposed) co_return;
  co_await applyProvisioning();
  if (core_.disposed) co_return;

  ready_ = true;
  core_.notify();

  std::weak_ptr<AppController> weak = self;
  statusSub_ = core_.signaling->status().listen([weak](SignalingStatus status) {
    if (auto c = weak.lock()) c->onSignalingStatus(status);
  });
  messagesSub_ = core_.signaling->messages().listen([weak](const SignalingMessage& message) {
    if (auto c = weak.lock()) c->dispatch(message);
  });
  spawn(identity_->connectSignaling(), "signaling connect failed: ");

  // The subscription exists before init() publishes the start link.
  linksSub_ = core_.deepLinks->targets().listen([weak](const DeepLinkTarget& target) {
    auto c = weak.lock();
    if (!c || c->core_.disposed) return;
    c->pendingLink_ = target;
    c->core_.notify();
  });
  co_await core_.deepLinks->init();
  if (core_.disposed) co_return;

  incoming_->start();
  telemetryTimer_ = Timer::periodic(kTelemetryPeriod, [weak] {
    if (auto c = weak.lock()) spawn(c->core_.telemetry->flush(), "telemetry flush failed: ");
  });
  if (account_->isLoggedIn()) spawn(account_->syncAccountData(), "account sync failed: ");
}

void AppController::onSignalingStatus(SignalingStatus status) {
  if (core_.disposed) return;
  identity_->setSignalingStatus(status);
  // Runs on every report of connected, so a reconnection subscribes to presence again.
  if (status == SignalingStatus::connected) account_->subscribePresence();
  core_.notify();
}

// Handles three message kinds and ignores the others. The two spawned handlers take the message by
// value, because they go on after this reference may have ended; presence is applied on the spot.
void AppController::dispatch(const SignalingMessage& message) {
  if (core_.disposed) return;
  if (const auto* registered = message.as<RegisteredMessage>()) {
    spawn(identity_->handleRegistered(*registered), "registration handling failed: ");
  } else if (const auto* presence = message.as<PresenceMessage>()) {
    account_->applyPresence(*presence);
  } else if (const auto* incoming = message.as<IncomingMessage>()) {
    spawn(incoming_->handleIncoming(*incoming), "incoming request failed: ");
  }
}

Task<void> AppController::loadSystemServer() {
  auto self = shared_from_this();
  const auto& path = core_.facilities.systemConfigPath;
  if (!path) co_return;
  try {
    if (auto text = co_await FileIo::read(*path)) core_.systemServer = parseSystemServerFile(*text);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, "system configuration not readable: " + std::string(e.what()));
  }
}

Task<void> AppController::applyProvisioning() {
  auto self = shared_from_this();
  Provisioning provisioning(core_.facilities.provisioningConfigBase);
  auto data = co_await provisioning.load();
  if (!data || core_.disposed) co_return;
  try {
    // The server first, so that the sign-in below goes to it; a server the
    // user chose on the settings screen stays.
    if (data->server.names() && !core_.settings.server.names()) {
      AppSettings next = core_.settings;
      next.server = data->server;
      co_await updateSettings(std::move(next));
      if (core_.disposed) co_return;
    }
    if (data->email && data->password && !account_->isLoggedIn()) {
      AuthResult result = co_await account_->login(*data->email, *data->password, data->totp);
      if (!result.user) {
        // The file stays for a corrected file or a later start.
        log(LogLevel::kWarning,
            std::string("provisioning: sign-in refused") + (result.needTotp ? " (TOTP required)" : ""));
        co_return;
      }
    }
    if (data->permanentPassword && data->permanentPassword->size() >= kMinProvisionedPasswordLength) {
      co_await setPermanentPassword(*data->permanentPassword);
    }
    if (data->acceptsIncoming) {
      AppSettings next = core_.settings;
      next.acceptsIncoming = *data->acceptsIncoming;
      co_await updateSettings(std::move(next));
    }
    if (data->launchAtLogin) {
      bool on = *data->launchAtLogin;
      co_await core_.appShell->setLaunchAtLogin(on);
      AppSettings next = core_.settings;
      next.launchAtLogin = on;
      co_await updateSettings(std::move(next));
    }
    co_await provisioning.consume();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("provisioning failed: ") + typeNameOf(e));
  }
}

}  // namespace vx
