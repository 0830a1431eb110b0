// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json_write.h"

#include <glib.h>

namespace vx {
namespace {

// g_utf8_make_valid treats NUL as invalid, yet NUL is a valid character
// that JSON escapes, so only the pieces between NULs are repaired.
void appendValid(std::string& out, std::string_view piece) {
  if (g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) {
    out.append(piece);
    return;
  }
  gchar* fixed = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
  out.append(fixed);
  g_free(fixed);
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = text.find('\0', start);
    if (nul == std::string_view::npos) {
      appendValid(out, text.substr(start));
      return out;
    }
    appendValid(out, text.substr(start, nul - start));
    out.push_back('\0');
    start = nul + 1;
  }
}

std::string dumpJson(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json stringArrayJson(const std::vector<std::string>& items) {
  Json out = Json::array();
  for (const std::string& s : items) out.push_back(validUtf8(s));
  return out;
}

}  // namespace vx
