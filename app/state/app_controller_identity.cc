// AppController, continued: device detection, registration with the
// signaling service and adoption of the ID and token the service returns.
#include <exception>

#include "base/log.h"
#include "protocol/signaling/error_message.h"
#include "protocol/vx_ids.h"
#include "app/services/identity/device_detector.h"
#include "app/state/app_controller.h"
#include "base/text.h"

namespace vx {

namespace {

// A coroutine with its source as a parameter (copied into its frame), not a
// capturing lambda: the lambda's captures would live in a closure the caller
// may drop while the coroutine waits.
template <class Source>
Task<std::optional<std::string>> machineIdFrom(std::weak_ptr<Source> source) {
  if (auto s = source.lock()) co_return co_await s->machineId();
  co_return std::nullopt;
}

}  // namespace

Task<void> AppController::detectDevice() {
  auto self = shared_from_this();
  std::weak_ptr<InputInjector> injector = input_;
  std::weak_ptr<LocalStore> store = store_;
  DeviceDetector::Sources sources;
  sources.inputChannel = [injector] { return machineIdFrom(injector); };
  sources.store = [store] { return machineIdFrom(store); };
  DeviceFacts facts = co_await DeviceDetector::detect(std::move(sources), settings_.deviceName,
                                                      facilities_.devicePaths);
  appVersion_ = facts.appVersion;
  platform_ = facts.platform;
  osVersion_ = facts.osVersion;
  deviceName_ = facts.deviceName;
  fingerprint_ = facts.fingerprint;
  hardwareId_ = facts.hardwareId;
}

RegisterMessage AppController::registrationMessage(std::optional<std::string> deviceToken) const {
  if (!deviceKeys_) throw ErrorMessage("no_key_pair", "the device key pair is missing");
  RegisterMessage reg;
  reg.pubkey = deviceKeys_->publicKeyBase64();
  reg.deviceToken = std::move(deviceToken);
  reg.deviceName = deviceName_;
  reg.osVersion = osVersion_;
  reg.appVersion = appVersion_;
  reg.acceptsIncoming = settings_.acceptsIncoming;
  reg.hardwareId = hardwareId_;
  reg.trusted = settings_.trustAccountDevices;
  return reg;
}

RegisterMessage AppController::reregistrationMessage() const { return registrationMessage(std::nullopt); }

Task<void> AppController::connectSignaling() {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    auto token = co_await store_->loadDeviceToken();
    if (disposed_) co_return;
    auto registered = co_await signaling_->connect(registrationMessage(std::move(token)));
    if (disposed_) co_return;
    // After start-up every "registered" also reaches the dispatcher, which
    // runs the handler; only a bare call handles the answer here.
    if (!messagesSub_.active()) co_await handleRegistered(std::move(registered));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (disposed_) co_return;
  log(LogLevel::kWarning, "signaling connect failed: " + text::errorText(failure));
  if (vxId_.empty()) {
    vxId_ = VxIds::generate();
    co_await store_->saveVxId(vxId_);
  }
  notify();
}

Task<void> AppController::handleRegistered(RegisteredMessage message) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  if (!message.vxId.empty() && message.vxId != vxId_) {
    vxId_ = message.vxId;
    co_await store_->saveVxId(vxId_);
  }
  if (!message.deviceToken.empty()) co_await store_->saveDeviceToken(message.deviceToken);
  if (disposed_) co_return;
  linked_ = message.linked;
  if (settings_.trustAccountDevices) {
    trustRefusal_ = message.trusted || message.trustedReason.empty() ? std::nullopt
                                                                     : std::optional<std::string>(message.trustedReason);
  }
  co_await linkDevice();
  if (disposed_) co_return;
  notify();
}

}  // namespace vx
