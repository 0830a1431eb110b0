// SPDX-License-Identifier: GPL-3.0-or-later
// The machine identifier (`MachineId`): the first line of /etc/machine-id, or
// of D-Bus's copy when that one is missing or empty. Main thread.
#pragma once

#include <string>

namespace vx::shell {

inline constexpr const char* kMachineIdPath = "/etc/machine-id";
inline constexpr const char* kDbusMachineIdPath = "/var/lib/dbus/machine-id";

// The first line of `primary`, else of `fallback`, else "". The line is
// returned unchanged, without its line break.
std::string MachineId(const char* primary = kMachineIdPath, const char* fallback = kDbusMachineIdPath);

}  // namespace vx::shell
