// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceIdentity: device detection, the key pair, registration with the
// signaling service and adoption of the ID and token the service returns.
#include "app/state/device_identity.h"

#include <exception>

#include "app/services/identity/device_detector.h"
#include "base/log.h"
#include "base/text.h"
#include "protocol/signaling/error_message.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

// A coroutine with its source as a parameter (copied into its frame), not a
// capturing lambda: the lambda's captures would live in a closure the caller
// may drop while the coroutine waits.
template <class Source>
Task<std::optional<std::string>> machineIdFrom(std::weak_ptr<Source> source) {
  // The locked pointer lives in the coroutine frame until machineId() finishes, so the source
  // cannot be destroyed during the wait. A source already gone gives no ID.
  if (auto s = source.lock()) co_return co_await s->machineId();
  co_return std::nullopt;
}

}  // namespace

DeviceIdentity::DeviceIdentity(ControllerCore& core, RegisteredHook onRegistered)
    : core_(core), onRegistered_(std::move(onRegistered)) {}

Task<void> DeviceIdentity::detect() {
  auto hold = core_.retain();
  std::weak_ptr<InputInjector> injector = core_.input;
  std::weak_ptr<LocalStore> store = core_.store;
  DeviceDetector::Sources sources;
  sources.inputChannel = [injector] { return machineIdFrom(injector); };
  sources.store = [store] { return machineIdFrom(store); };
  DeviceFacts facts =
      co_await DeviceDetector::detect(std::move(sources), core_.settings.deviceName, core_.facilities.devicePaths);
  appVersion_ = facts.appVersion;
  platform_ = facts.platform;
  osVersion_ = facts.osVersion;
  deviceName_ = facts.deviceName;
  fingerprint_ = facts.fingerprint;
  hardwareId_ = facts.hardwareId;
}

Task<void> DeviceIdentity::loadKeysAndId() {
  auto hold = core_.retain();
  deviceKeys_ = co_await core_.store->loadDeviceKeyPair();
  // A pair is generated only when none is stored, then saved so that the next start loads the same
  // one.
  if (!deviceKeys_) {
    deviceKeys_ = core_.crypto->generateDeviceKeyPair();
    co_await core_.store->saveDeviceKeyPair(*deviceKeys_);
  }
  auto storedId = co_await core_.store->loadVxId();
  vxId_ = storedId.value_or("");
}

RegisterMessage DeviceIdentity::registrationMessage(std::optional<std::string> deviceToken) const {
  // Reached when loadKeysAndId() has not yet supplied a pair. connectSignaling() builds the
  // message inside its try block, so there this throw leads to the local ID fallback.
  if (!deviceKeys_) throw ErrorMessage("no_key_pair", "the device key pair is missing");
  RegisterMessage reg;
  reg.pubkey = deviceKeys_->publicKeyBase64();
  reg.deviceToken = std::move(deviceToken);
  reg.deviceName = deviceName_;
  reg.osVersion = osVersion_;
  reg.appVersion = appVersion_;
  reg.acceptsIncoming = core_.settings.acceptsIncoming;
  reg.hardwareId = hardwareId_;
  reg.trusted = core_.settings.trustAccountDevices;
  return reg;
}

RegisterMessage DeviceIdentity::reregistrationMessage() const { return registrationMessage(std::nullopt); }

Task<void> DeviceIdentity::connectSignaling() {
  auto hold = core_.retain();
  // C++ forbids co_await inside a catch handler, so the exception is kept here and the fallback,
  // which waits on the store, runs after the block.
  std::exception_ptr failure;
  try {
    auto token = co_await core_.store->loadDeviceToken();
    if (core_.disposed) co_return;
    co_await core_.signaling->connect(registrationMessage(std::move(token)));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (core_.disposed) co_return;
  log(LogLevel::kWarning, "signaling connect failed: " + text::errorText(failure));
  // An ID already loaded or adopted is kept; only a device without one makes its own.
  // handleRegistered() replaces it if the service later returns a different ID.
  if (vxId_.empty()) {
    vxId_ = VxIds::generate();
    co_await core_.store->saveVxId(vxId_);
  }
  core_.notify();
}

Task<void> DeviceIdentity::handleRegistered(RegisteredMessage message) {
  auto hold = core_.retain();
  if (core_.disposed) co_return;
  // An empty or unchanged ID causes no write, so a repeated answer with the same ID leaves the
  // store alone.
  if (!message.vxId.empty() && message.vxId != vxId_) {
    vxId_ = message.vxId;
    co_await core_.store->saveVxId(vxId_);
  }
  // An empty token means there is nothing new to save, and the stored one stays.
  if (!message.deviceToken.empty()) co_await core_.store->saveDeviceToken(message.deviceToken);
  if (core_.disposed) co_return;
  linked_ = message.linked;
  // The hook runs once the ID, token and linked flag are in place, so it can rely on them. Its
  // reference stays valid across the wait because the message is a by-value parameter held in this
  // coroutine's frame.
  if (onRegistered_) co_await onRegistered_(message);
  if (core_.disposed) co_return;
  core_.notify();
}

}  // namespace vx
