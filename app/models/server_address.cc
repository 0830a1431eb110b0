// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/server_address.h"

#include <glib.h>

namespace vx {

// Picks a server from ranked sources, converts one to and from the short text a link carries, and
// reads one from key-file text. The first source with a URL becomes the base, fingerprint
// included, and later ones fill only its empty URLs. Both link conversions rely on isAuthority, so
// they agree on which host and port text is acceptable.
ServerAddress chooseServer(std::initializer_list<ServerAddress> sources) {
  ServerAddress chosen;
  bool found = false;
  for (const ServerAddress& source : sources) {
    if (!source.names()) continue;
    if (!found) {
      chosen = source;
      found = true;
      continue;
    }
    // If the first source names only API A and the next names signaling S and API B, the result is
    // S with A.
    if (chosen.signalingUrl.empty()) chosen.signalingUrl = source.signalingUrl;
    if (chosen.apiUrl.empty()) chosen.apiUrl = source.apiUrl;
  }
  return chosen;
}

namespace {

bool isAuthority(std::string_view text) {
  if (text.empty() || text.size() > 262) return false;
  // Splits at the last colon; in "a:b:80" the host becomes "a:b", which the character check below
  // refuses.
  std::size_t colon = text.rfind(':');
  std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (!g_ascii_isdigit(c)) return false;
  }
  if (host.empty() || host.front() == '-' || host.front() == '.') return false;
  for (char c : host) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string linkFormOf(const ServerAddress& address) {
  const std::string ws = "wss://";
  const std::string wsPath = "/v1/ws";
  // Prefix and path take 6 characters each, so more than 12 are needed: this keeps the authority
  // non-empty and the subtraction below from wrapping.
  if (address.signalingUrl.rfind(ws, 0) != 0 || address.signalingUrl.size() <= ws.size() + wsPath.size()) return "";
  if (address.signalingUrl.compare(address.signalingUrl.size() - wsPath.size(), wsPath.size(), wsPath) != 0) return "";
  std::string authority =
      address.signalingUrl.substr(ws.size(), address.signalingUrl.size() - ws.size() - wsPath.size());
  // Compared before lowercasing, so URLs whose hosts differ only in case have no link form.
  if (!isAuthority(authority) || address.apiUrl != "https://" + authority + "/v1") return "";
  for (char& c : authority) c = g_ascii_tolower(c);
  return authority;
}

std::optional<ServerAddress> serverFromLinkForm(std::string_view text) {
  if (!isAuthority(text)) return std::nullopt;
  std::string authority(text);
  return ServerAddress{"wss://" + authority + "/v1/ws", "https://" + authority + "/v1", ""};
}

ServerAddress parseSystemServerFile(const std::string& text) {
  ServerAddress address;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    auto value = [file](const char* key) {
      gchar* v = g_key_file_get_string(file, "server", key, nullptr);
      // g_strstrip trims in place and returns the same pointer, so the text must be copied before
      // g_free.
      std::string out = v ? g_strstrip(v) : "";
      g_free(v);
      return out;
    };
    address.signalingUrl = value("signaling_url");
    address.apiUrl = value("api_url");
    address.certificateSha256 = value("certificate_sha256");
  }
  g_key_file_free(file);
  return address;
}

}  // namespace vx
