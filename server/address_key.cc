// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/address_key.h"

#include <gio/gio.h>

#include <cstring>

namespace vx::server {
namespace {

// The host part of "HOST:PORT" or "[HOST]:PORT"; an address without a port
// stays whole.
std::string hostPart(std::string_view remote) {
  if (!remote.empty() && remote.front() == '[') {
    const auto close = remote.find(']');
    // For "[::1]:80" the bracket closes at index 4, so 3 characters from index 1 give "::1".
    return std::string(remote.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  const auto colon = remote.rfind(':');
  // More than one colon without brackets: a bare IPv6 address.
  if (colon != std::string_view::npos && remote.find(':') == colon) return std::string(remote.substr(0, colon));
  return std::string(remote);
}

std::string toText(GInetAddress* address) {
  gchar* text = g_inet_address_to_string(address);
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

std::string addressKey(std::string_view remoteAddress) {
  const std::string host = hostPart(remoteAddress);
  GInetAddress* parsed = g_inet_address_new_from_string(host.c_str());
  if (!parsed) return host;
  std::string key;
  if (g_inet_address_get_family(parsed) == G_SOCKET_FAMILY_IPV4) {
    key = toText(parsed);
  } else {
    guint8 bytes[16];
    std::memcpy(bytes, g_inet_address_to_bytes(parsed), sizeof bytes);
    // Mapped addresses begin with eight zero bytes, so without this case all of them would share
    // the key "::/64".
    static const guint8 kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
      GInetAddress* v4 = g_inet_address_new_from_bytes(bytes + 12, G_SOCKET_FAMILY_IPV4);
      key = toText(v4);
      g_object_unref(v4);
    } else {
      // Clears the lower 64 bits, leaving the network half.
      std::memset(bytes + 8, 0, 8);
      GInetAddress* prefix = g_inet_address_new_from_bytes(bytes, G_SOCKET_FAMILY_IPV6);
      key = toText(prefix) + "/64";
      g_object_unref(prefix);
    }
  }
  g_object_unref(parsed);
  return key;
}

}  // namespace vx::server
