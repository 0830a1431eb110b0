// SPDX-License-Identifier: GPL-3.0-or-later
// The "initials" a device presents with its name in a session request: the
// first characters of the name's first two words, upper-cased. Stateless;
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Words are runs of non-white-space after trimming; no word gives "?", one
// word its first character, otherwise the first characters of the first two
// words. Characters are whole UTF-8 sequences; upper-casing follows Unicode.
std::string sessionInitials(std::string_view name);

}  // namespace vx
