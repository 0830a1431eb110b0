// SPDX-License-Identifier: GPL-3.0-or-later
// HardwareId: a stable identifier of the machine, sent to the signaling
// service at registration. It is the SHA-256 of the primary network
// interface's MAC address, or, on a machine without one, of the platform and
// machine identifier. The network-interface directory is a parameter so that
// tests can build fake interface trees. Reads a few small sysfs files
// synchronously; main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

class HardwareId {
 public:
  static inline const std::filesystem::path kNetRoot = "/sys/class/net";

  // The MAC address (lower case, colon-separated) of the best physical
  // interface under netRoot: virtual, loopback and tunnel interfaces are left
  // out, wired ("en", "eth") ranks before wireless ("wl", "wlan") and the
  // rest, ties broken by name. None when there is no such interface or the
  // tree cannot be read.
  static std::optional<std::string> primaryMac(const std::filesystem::path& netRoot = kNetRoot);

  // Lower-case hexadecimal SHA-256 of "vx-hw-v1|" + "mac:" + primary MAC, or
  // of "vx-hw-v1|" + "platform:" + platform + ":" + machineId without one.
  static std::string compute(std::string_view platform, std::string_view machineId,
                             const std::filesystem::path& netRoot = kNetRoot);
};

}  // namespace vx
