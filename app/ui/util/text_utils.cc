// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/util/text_utils.h"

#include <glib.h>

#include <algorithm>

namespace vx {

// Trims and lowers text for display code, each function returning a new string and leaving its
// input unchanged.
std::string trimmed(std::string_view text) {
  auto space = [](unsigned char c) { return g_ascii_isspace(c); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string lowered(std::string_view text) {
  // With an explicit length, validation also fails on an embedded NUL, so such text takes the byte
  // path, which keeps its full length.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    return out;
  }
  gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(down);
  g_free(down);
  return out;
}

}  // namespace vx
