// SPDX-License-Identifier: GPL-3.0-or-later
// PermissionStatus: what the desktop allows the application to do, filled
// by the input injector from the input channel. The initial value has every
// field false. A plain value; any thread.
#pragma once

namespace vx {

struct PermissionStatus {
  bool screenCapture = false;
  // Input injection.
  bool accessibility = false;
  // The status has been queried at least once.
  bool queried = false;

  // Screens report permissions as missing only once they were queried and
  // not both are granted.
  constexpr bool missing() const { return queried && !(screenCapture && accessibility); }

  friend constexpr bool operator==(const PermissionStatus&, const PermissionStatus&) = default;
};

}  // namespace vx
