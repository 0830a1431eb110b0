// SPDX-License-Identifier: GPL-3.0-or-later
// Which service URLs the app may talk to: the secure schemes (https, wss) to
// any host, the plain ones (http, ws) only to this machine, so that a token
// never crosses a network in clear. Certificate checking stays with the
// network library (it is on by default and never switched off here).
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/models/server_address.h"

namespace vx {

// True for "localhost", any 127.0.0.0/8 address and ::1.
bool isLoopbackHost(std::string_view host);

// Empty when `url` may be used; otherwise the reason it may not, for the
// error raised to the caller.
std::string serviceUrlProblem(std::string_view url);

// Empty when `address` may be used as the device's server: a ws(s) signaling
// URL and an http(s) account URL, each allowed by serviceUrlProblem, and a
// SHA-256 fingerprint when one is given; otherwise the reason.
std::string serverAddressProblem(const ServerAddress& address);

}  // namespace vx
