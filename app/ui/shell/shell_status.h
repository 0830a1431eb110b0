// SPDX-License-Identifier: GPL-3.0-or-later
// ShellStatus: whether this device can be reached, as the shell's footer
// shows it: one text and the state of the online dot. Incoming access
// switched off wins over the signaling state; the dot is online only when
// signaling is connected and incoming connections are accepted. Plain
// value; any thread.
#pragma once

#include <string>

#include "app/models/app_settings.h"
#include "protocol/enums.h"

namespace vx {

class L10n;

struct ShellStatus {
  std::string label;
  bool online = false;

  static ShellStatus of(const AppSettings& settings, SignalingStatus signaling, const L10n& l10n);
};

}  // namespace vx
