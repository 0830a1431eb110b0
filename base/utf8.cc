// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8.h"

#include <cstdint>

namespace vx::utf8 {

namespace {

// Decodes the character at text[i], advances i; false on malformed input.
bool next(std::string_view text, std::size_t& i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  std::size_t extra;
  // min is the smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  char32_t cp, min;
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + extra >= text.size()) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  out = cp;
  i += extra + 1;
  return true;
}

}  // namespace

bool isValid(std::string_view text) {
  char32_t cp;
  for (std::size_t i = 0; i < text.size();)
    if (!next(text, i, cp)) return false;
  return true;
}

std::optional<std::u16string> toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    if (!next(text, i, cp)) return std::nullopt;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 becomes 0xF600, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

bool lessByUtf16(std::string_view a, std::string_view b) {
  auto ua = toUtf16(a);
  auto ub = toUtf16(b);
  // U+1F600 sorts before U+FF01 here, as 0xD83D < 0xFF01, though its first byte F0 is above EF.
  if (ua && ub) return *ua < *ub;
  return a < b;
}

std::string lowBytesOfUtf16(std::string_view text) {
  auto units = toUtf16(text);
  if (!units) return std::string(text);
  std::string out;
  out.reserve(units->size());
  // U+20AC gives 0xAC; a surrogate pair gives two bytes.
  for (char16_t u : *units) out.push_back(static_cast<char>(u & 0xFF));
  return out;
}

}  // namespace vx::utf8
