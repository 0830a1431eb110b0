// SPDX-License-Identifier: GPL-3.0-or-later
// Strict UTF-8 decoding for the places where text meets bytes: checking
// decrypted text frames, and ordering or hashing text by its UTF-16 code
// units. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::utf8 {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF). NUL characters are allowed.
bool isValid(std::string_view text);

// The UTF-16 code units of text, or none when it is not well-formed UTF-8.
std::optional<std::u16string> toUtf16(std::string_view text);

// a before b in the order of their UTF-16 code units (the order every peer
// agrees on whatever its string type); byte order when either is malformed.
bool lessByUtf16(std::string_view a, std::string_view b);

// Each UTF-16 code unit of text reduced to its low byte (text taken as
// characters of one byte each); the raw bytes when text is malformed.
std::string lowBytesOfUtf16(std::string_view text);

}  // namespace vx::utf8
