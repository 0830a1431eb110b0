// SPDX-License-Identifier: GPL-3.0-or-later
// The text a screen shows for an error answer of the account service: one
// text per error code the service sends, in the user's language, never the
// service's own (English) message. A code this application does not know
// gets the generic "Something went wrong." Stateless; any thread.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vx {

class L10n;

std::string serviceErrorText(const L10n& l10n, int status, std::string_view code);

// What a failed account action shows: the service error's text, the
// unreachable-server text for a network failure, else the generic text.
std::string accountErrorText(const std::exception_ptr& error, const L10n& l10n);

}  // namespace vx
