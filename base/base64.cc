// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/base64.h"

#include <glib.h>

namespace vx::base64 {

namespace {

// Converts between bytes and Base64 through GLib. decodeStrict only checks the length, alphabet
// and padding, then leaves the conversion to the lenient decode.
bool inAlphabet(char c) { return g_ascii_isalnum(c) || c == '+' || c == '/'; }

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

std::vector<std::uint8_t> decode(std::string_view text) {
  if (text.empty()) return {};
  const std::string copy(text);  // GLib needs a terminated string
  gsize len = 0;
  guchar* raw = g_base64_decode(copy.c_str(), &len);
  std::vector<std::uint8_t> out(raw, raw + len);
  g_free(raw);
  return out;
}

std::optional<std::vector<std::uint8_t>> decodeStrict(std::string_view text) {
  // Empty text passes this test and gives an empty vector, not nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // In a group of four, "QQ==" passes, "Q===" fails at index 1 because 1 + 2 < 4, and "QQ=A"
    // fails at the letter after the padding.
    if (c == '=') {
      // Padding only in the last two places, and nothing but padding after.
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
    } else if (padding > 0 || !inAlphabet(c)) {
      return std::nullopt;
    }
  }
  return decode(text);
}

}  // namespace vx::base64
