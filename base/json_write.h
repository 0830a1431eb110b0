// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for producing JSON text that never throws on bad strings. Text that
// reaches a record from outside JSON (host names, file names, clipboard) may
// hold invalid UTF-8, which the JSON writer refuses; records pass such text
// through validUtf8() in their toJson(), and dumpJson() replaces any invalid
// byte that slipped through instead of throwing. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vx {

// `text` with every invalid UTF-8 sequence replaced by U+FFFD; valid text
// (including embedded NULs) is returned unchanged.
std::string validUtf8(std::string_view text);

// Compact JSON text (or indented when indent >= 0); invalid UTF-8 inside
// strings is replaced by U+FFFD rather than raising.
std::string dumpJson(const Json& value, int indent = -1);

// A JSON array of the given strings, each passed through validUtf8().
Json stringArrayJson(const std::vector<std::string>& items);

}  // namespace vx
