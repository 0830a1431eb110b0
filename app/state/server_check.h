// SPDX-License-Identifier: GPL-3.0-or-later
// checkServer: what the settings screen's test button does with the server
// the user typed, before anything is saved: one health request to the
// account service and one WebSocket ping to the signaling service, each over
// a fresh connection that trusts the typed certificate fingerprint (so the
// device's own connections are left alone). Main thread only.
#pragma once

#include <chrono>
#include <string>

#include "app/models/server_address.h"
#include "base/task.h"

namespace vx {

inline constexpr auto kServerCheckLimit = std::chrono::seconds(10);

// Empty when both services answered; otherwise the first problem, in
// English (an address refused by the URL rules, a refused certificate, no
// answer within kServerCheckLimit, an unexpected answer).
Task<std::string> checkServer(ServerAddress address);

}  // namespace vx
