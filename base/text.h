// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers shared by the parsers of files, identifiers and error
// reports. Stateless; any thread.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vx::text {

// The value of one hexadecimal digit (either case), -1 for any other char.
int hexDigitValue(char c);

// `s` without leading and trailing ASCII white space (space, \t, \r, \n, \v, \f).
std::string trimSpace(std::string_view s);

// The message of a failure carried as an exception_ptr: what() of a
// std::exception, "unknown error" for anything else.
std::string errorText(const std::exception_ptr& error);

}  // namespace vx::text
