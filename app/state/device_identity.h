// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceIdentity: who this device is. Detects the device's facts (name,
// platform, OS, hardware ID, fingerprint), loads or makes its key pair,
// registers with the signaling service and adopts the ID and token the
// service returns (a local ID when the service cannot be reached), and
// follows the signaling connection's status.
//
// A part of the application controller: it reaches the shared services
// through ControllerCore and tells the controller about a "registered"
// answer through `onRegistered` (the account's part acts on it). Main
// thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/models/device_key_pair.h"
#include "app/state/controller_core.h"
#include "base/task.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx {

class DeviceIdentity {
 public:
  // What the controller does with every adopted "registered" answer after
  // the ID and token are stored.
  using RegisteredHook = std::function<Task<void>(const RegisteredMessage&)>;

  DeviceIdentity(ControllerCore& core, RegisteredHook onRegistered);
  DeviceIdentity(const DeviceIdentity&) = delete;
  DeviceIdentity& operator=(const DeviceIdentity&) = delete;

  const std::string& vxId() const { return vxId_; }
  const std::optional<DeviceKeyPair>& deviceKeys() const { return deviceKeys_; }
  const std::string& fingerprint() const { return fingerprint_; }
  const std::string& hardwareId() const { return hardwareId_; }
  const std::string& deviceName() const { return deviceName_; }
  const std::string& platform() const { return platform_; }
  const std::string& osVersion() const { return osVersion_; }
  const std::string& appVersion() const { return appVersion_; }
  // The service reported this device as linked to an account.
  bool linked() const { return linked_; }
  SignalingStatus signalingStatus() const { return signalingStatus_; }

  // Start-up: the device's facts (with the settings' device name).
  Task<void> detect();
  // Start-up: the stored key pair (a new one, stored, when there is none)
  // and the stored ID.
  Task<void> loadKeysAndId();
  // Registers with the signaling service (its answer reaches
  // handleRegistered through the controller's dispatcher, like every later
  // one); on failure falls back to a local ID. Never raises.
  Task<void> connectSignaling();
  // Adopts a "registered" answer: its ID, its token, the linked flag; then
  // the controller's hook.
  Task<void> handleRegistered(RegisteredMessage message);
  // The registration sent when settings the service knows change: without
  // the device token (the signaling client keeps the one it holds).
  RegisterMessage reregistrationMessage() const;
  void setSignalingStatus(SignalingStatus status) { signalingStatus_ = status; }

 private:
  RegisterMessage registrationMessage(std::optional<std::string> deviceToken) const;

  ControllerCore& core_;
  RegisteredHook onRegistered_;
  std::string vxId_;
  std::optional<DeviceKeyPair> deviceKeys_;
  std::string fingerprint_;
  std::string hardwareId_;
  std::string deviceName_;
  std::string platform_;
  std::string osVersion_;
  std::string appVersion_ = "1.0.0";
  bool linked_ = false;
  SignalingStatus signalingStatus_ = SignalingStatus::disconnected;
};

}  // namespace vx
