// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/signaling/net/soup_web_socket_connector.h"

#include <gio/gio.h>

#include "app/services/signaling/net/soup_web_socket_channel.h"

namespace vx {
namespace {

// Accepts the name localhost in any letter case or a numeric loopback address. Other names are not
// resolved, so they count as remote even if they point to this machine.
bool isLoopbackHost(const char* host) {
  if (!host || !*host) return false;
  if (g_ascii_strcasecmp(host, "localhost") == 0) return true;
  auto addr = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string(host));
  return addr && g_inet_address_get_is_loopback(addr.get());
}

}  // namespace

SoupWebSocketConnector::SoupWebSocketConnector(std::shared_ptr<CertificatePin> pin)
    : session_(GObjectPtr<SoupSession>::adopt(soup_session_new())), pin_(std::move(pin)) {}

void SoupWebSocketConnector::checkUrl(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    std::string text = std::string("invalid WebSocket URL: ") + (error ? error->message : url);
    g_clear_error(&error);
    throw WebSocketError(text);
  }
  const std::string scheme = g_uri_get_scheme(uri);
  const char* h = g_uri_get_host(uri);
  const std::string host = h ? h : "";
  // h belongs to uri, so it is copied and tested before the unref below.
  const bool loopback = isLoopbackHost(h);
  g_uri_unref(uri);
  if (host.empty()) throw WebSocketError("invalid WebSocket URL: no host");
  if (scheme == "wss") return;
  if (scheme == "ws") {
    if (loopback) return;
    throw WebSocketError("refusing unencrypted ws:// to " + host + ": use wss://");
  }
  throw WebSocketError("unsupported WebSocket URL scheme: " + scheme);
}

std::shared_ptr<WebSocketChannel> SoupWebSocketConnector::connect(const std::string& url) {
  checkUrl(url);
  return SoupWebSocketChannel::open(session_.get(), url, pin_);
}

}  // namespace vx
