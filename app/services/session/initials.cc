// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/initials.h"

#include <glib.h>

#include <vector>

namespace vx {
namespace {

// The first character of a word, upper-cased, as UTF-8. A byte sequence
// that is not UTF-8 is taken as it is, one byte.
std::string firstUpper(std::string_view word) {
  gunichar c = g_utf8_get_char_validated(word.data(), static_cast<gssize>(word.size()));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return std::string(1, word.front());
  gchar buf[8] = {};
  gint n = g_unichar_to_utf8(g_unichar_toupper(c), buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string sessionInitials(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < name.size() && words.size() < 2) {
    while (i < name.size() && isSpace(static_cast<unsigned char>(name[i]))) ++i;
    std::size_t start = i;
    while (i < name.size() && !isSpace(static_cast<unsigned char>(name[i]))) ++i;
    if (i > start) words.push_back(name.substr(start, i - start));
  }
  if (words.empty()) return "?";
  std::string out = firstUpper(words[0]);
  if (words.size() > 1) out += firstUpper(words[1]);
  return out;
}

}  // namespace vx
