// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers the screens share: trimming white space and lower
// case of UTF-8 text. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The text without surrounding (ASCII) white space.
std::string trimmed(std::string_view text);
// Lower case of UTF-8 text, non-ASCII letters too; invalid UTF-8 is lowered
// byte by byte in the ASCII range.
std::string lowered(std::string_view text);

}  // namespace vx
