/*
 * Decides whether a URL may be used by parsing it and then checking host and scheme, with plain
 * schemes passing only for a loopback host. The result is an error text, so an empty string means
 * acceptance.
 */
#include "app/services/account/http/url_policy.h"

#include <gio/gio.h>

#include <memory>

#include "base/gobject_ptr.h"

namespace vx {

bool isLoopbackHost(std::string_view host) {
  std::string h(host);
  if (g_ascii_strcasecmp(h.c_str(), "localhost") == 0) return true;
  // Only literal IP addresses parse here and no name is resolved, so any host name other than
  // localhost gives null and counts as remote.
  auto address = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string(h.c_str()));
  return address && g_inet_address_get_is_loopback(address.get());
}

std::string serviceUrlProblem(std::string_view url) {
  std::string text(url);
  GError* error = nullptr;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error), &g_uri_unref);
  if (!uri) {
    std::string reason = std::string("invalid URL: ") + error->message;
    g_error_free(error);
    return reason;
  }
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!host || !*host) return "URL without a host";
  if (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "wss") == 0) return {};
  // For example, http to localhost returns an empty string, while ws to another host returns
  // "plain ws is only allowed to this machine".
  if (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "ws") == 0) {
    if (isLoopbackHost(host)) return {};
    return std::string("plain ") + scheme + " is only allowed to this machine";
  }
  return std::string("unsupported URL scheme ") + scheme;
}

}  // namespace vx
