// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/http/http_transport.h"

#include <glib.h>

namespace vx {

namespace {

// Looks up a header by walking the list in order, comparing lengths first and then ASCII letters
// without regard to case; requests and responses share this lookup, and a missing name gives
// nullopt, not an empty value.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && g_ascii_strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const { return findHeader(headers, name); }

std::optional<std::string> HttpResponse::header(std::string_view name) const { return findHeader(headers, name); }

}  // namespace vx
