// SPDX-License-Identifier: GPL-3.0-or-later
// AddressKey: the key under which per-address limits count a client. An
// IPv4 address counts alone; an IPv6 address counts with its whole /64,
// since one subscriber usually holds a /64 and can pick any address in it;
// an IPv4-mapped IPv6 address counts as its IPv4 address. The port is
// dropped. Text that is no address is its own key. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx::server {

// "203.0.113.5:4000" -> "203.0.113.5"; "[2001:db8:1:2:aa::1]:443" ->
// "2001:db8:1:2::/64"; "[::ffff:203.0.113.5]:80" -> "203.0.113.5".
std::string addressKey(std::string_view remoteAddress);

}  // namespace vx::server
