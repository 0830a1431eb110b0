// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectSheetRequest: what showConnectSheet is asked for: the remote
// device's ID (grouped or not; normalised wherever it is compared or sent),
// optionally the address-book contact it belongs to, a password to start
// with (absent: the sheet first tries its automatic paths; empty: the sheet
// opens with an empty field) and the rights to request (absent: the
// controller's default rights). A plain value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/account/contact.h"
#include "protocol/enums.h"

namespace vx {

struct ConnectSheetRequest {
  std::string id;
  std::optional<Contact> contact;
  std::optional<std::string> initialPassword;
  std::optional<std::vector<SessionRight>> rights;
};

}  // namespace vx
