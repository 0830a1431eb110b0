// AppController, continued: the start-up order, the periodic timers and the
// dispatcher of signaling messages.
#include "base/log.h"
#include "app/models/session_passwords.h"
#include "app/state/app_controller.h"

namespace vx {

Task<void> AppController::init() {
  if (initStarted_ || disposed_) co_return;
  initStarted_ = true;
  auto self = shared_from_this();

  // Step 1, observing the desktop lifecycle, is the shell's job: it calls
  // didChangeAppLifecycleState.
  settings_ = co_await store_->loadSettings();
  contacts_ = co_await store_->loadContacts();
  auto deleted = co_await store_->loadDeletedContacts();
  for (auto& [id, contactId] : deleted) deletedContacts_.emplace_back(id, contactId);
  history_ = co_await store_->loadHistory();
  account_ = co_await store_->loadAccount();
  failures_.restoreGlobal(co_await store_->failedAttempts(), DateTime::now());
  co_await api_->init();
  if (disposed_) co_return;

  co_await detectDevice();
  if (disposed_) co_return;

  deviceKeys_ = co_await store_->loadDeviceKeyPair();
  if (!deviceKeys_) {
    deviceKeys_ = crypto_->generateDeviceKeyPair();
    co_await store_->saveDeviceKeyPair(*deviceKeys_);
  }
  auto storedId = co_await store_->loadVxId();
  vxId_ = storedId.value_or("");
  sessionPassword_ = SessionPasswords::generate();
  spawn(store_->exportSessionPassword(sessionPassword_), "session password export failed: ");
  telemetry_->setEnabled(settings_.telemetry);
  co_await refreshPermissions();
  if (disposed_) co_return;
  co_await applyProvisioning();
  if (disposed_) co_return;

  ready_ = true;
  notify();

  std::weak_ptr<AppController> weak = self;
  statusSub_ = signaling_->status().listen([weak](SignalingStatus status) {
    if (auto c = weak.lock()) c->onSignalingStatus(status);
  });
  messagesSub_ = signaling_->messages().listen([weak](const SignalingMessage& message) {
    if (auto c = weak.lock()) c->dispatch(message);
  });
  spawn(connectSignaling(), "signaling connect failed: ");

  // The subscription exists before init() publishes the start link.
  linksSub_ = deepLinks_->targets().listen([weak](const DeepLinkTarget& target) {
    auto c = weak.lock();
    if (!c || c->disposed_) return;
    c->pendingLink_ = target;
    c->notify();
  });
  co_await deepLinks_->init();
  if (disposed_) co_return;

  startTimers();
  if (isLoggedIn()) spawn(syncAccountData(), "account sync failed: ");
}

void AppController::startTimers() {
  std::weak_ptr<AppController> weak = shared_from_this();
  sweepTimer_ = Timer::periodic(kSweepPeriod, [weak] {
    if (auto c = weak.lock()) c->sweepIncoming();
  });
  telemetryTimer_ = Timer::periodic(kTelemetryPeriod, [weak] {
    if (auto c = weak.lock()) spawn(c->telemetry_->flush(), "telemetry flush failed: ");
  });
}

void AppController::onSignalingStatus(SignalingStatus status) {
  if (disposed_) return;
  signalingStatus_ = status;
  if (status == SignalingStatus::connected) subscribePresence();
  notify();
}

void AppController::dispatch(const SignalingMessage& message) {
  if (disposed_) return;
  if (const auto* registered = message.as<RegisteredMessage>()) {
    // The answer to the first registration is handled by connectSignaling.
    spawn(handleRegistered(*registered), "registration handling failed: ");
  } else if (const auto* presence = message.as<PresenceMessage>()) {
    applyPresence(*presence);
  } else if (const auto* incoming = message.as<IncomingMessage>()) {
    spawn(handleIncoming(*incoming), "incoming request failed: ");
  }
}

}  // namespace vx
