// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/http/url_policy.h"

#include <gio/gio.h>

#include <memory>

#include "base/certificate_pin.h"
#include "base/gobject_ptr.h"

namespace vx {

// Decides which addresses the app may contact, reporting each problem as text and success as an
// empty string. serverAddressProblem checks the schemes of a server's two URLs, passes each URL to
// serviceUrlProblem, and checks the optional fingerprint last. serviceUrlProblem in turn asks
// isLoopbackHost whether a plain scheme is acceptable. The first problem found is the one
// returned.
bool isLoopbackHost(std::string_view host) {
  std::string h(host);
  if (g_ascii_strcasecmp(h.c_str(), "localhost") == 0) return true;
  // Only literal addresses parse here and no name is resolved, so any host name other than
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
  // Scheme and host are borrowed from the parsed URI and stay valid only while it lives.
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  // A URL can parse and still have no host, as with a mailto address.
  if (!host || !*host) return "URL without a host";
  if (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "wss") == 0) return {};
  if (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "ws") == 0) {
    if (isLoopbackHost(host)) return {};
    return std::string("plain ") + scheme + " is only allowed to this machine";
  }
  return std::string("unsupported URL scheme ") + scheme;
}

namespace {

std::string schemeOf(std::string_view url) {
  std::string text(url);
  char* scheme = g_uri_parse_scheme(text.c_str());
  std::string out = scheme ? g_ascii_strdown(scheme, -1) : "";
  g_free(scheme);
  return out;
}

}  // namespace

std::string serverAddressProblem(const ServerAddress& address) {
  const std::string ws = schemeOf(address.signalingUrl);
  // serviceUrlProblem accepts all four schemes, so without this test an https URL would pass as a
  // signaling address. Plain ws passes here, but the next check limits it to loopback hosts.
  if (ws != "ws" && ws != "wss") return "the signaling address must start with wss://";
  if (auto problem = serviceUrlProblem(address.signalingUrl); !problem.empty()) return "signaling address: " + problem;
  const std::string http = schemeOf(address.apiUrl);
  if (http != "http" && http != "https") return "the account address must start with https://";
  if (auto problem = serviceUrlProblem(address.apiUrl); !problem.empty()) return "account address: " + problem;
  // An empty fingerprint means none was given and is accepted.
  if (!address.certificateSha256.empty() && !CertificatePin::normalize(address.certificateSha256)) {
    return "the certificate fingerprint is not a SHA-256 fingerprint";
  }
  return {};
}

}  // namespace vx
