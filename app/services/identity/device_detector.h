// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceDetector: gathers the facts the application announces about this
// machine at start: application version, platform, OS version, device name,
// hardware fingerprint and hardware identifier. Unless the user named the
// device, its name is the user's name and the host name ("Marie Dupont
// (marie-laptop)"), so that a helped person tells apart the devices that
// ask to connect; the OS description names it only when neither is known.
// The OS description comes
// from the release files, the machine identifier from "/etc/machine-id" or,
// when that is unreadable or empty, from the input channel and then the local
// store (both handed in as sources, since they belong to other services).
// All file locations are parameters so tests can use fake trees. Failures are
// logged and replaced by fallbacks; detection always yields facts.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/task.h"

namespace vx {

struct DeviceFacts {
  std::string appVersion = "1.0.0";
  std::string platform = "linux";
  std::string osVersion;
  std::string deviceName;
  std::string fingerprint;
  std::string hardwareId;
};

struct DeviceFilePaths {
  std::filesystem::path osRelease = "/etc/os-release";
  // Read only when osRelease does not exist.
  std::filesystem::path osReleaseFallback = "/usr/lib/os-release";
  std::filesystem::path lsbRelease = "/etc/lsb-release";
  std::filesystem::path machineId = "/etc/machine-id";
  std::filesystem::path netRoot = "/sys/class/net";
  // Who uses the machine and its host name; none asks GLib, "" is unknown.
  std::optional<std::string> userName;
  std::optional<std::string> hostName;
};

class DeviceDetector {
 public:
  // A machine identifier from elsewhere; none (or an empty text) when it has
  // none to give.
  using MachineIdSource = std::function<Task<std::optional<std::string>>()>;
  struct Sources {
    MachineIdSource inputChannel;  // the input channel's "machineId"
    MachineIdSource store;         // the local store's generated identifier
  };

  // settingsDeviceName is the user's name for this device ("" when unset); it
  // wins over the OS's name. Everything is taken by value: the returned task
  // depends on nothing the caller keeps.
  static Task<DeviceFacts> detect(Sources sources, std::string settingsDeviceName, DeviceFilePaths paths = {});
};

}  // namespace vx
