// SPDX-License-Identifier: GPL-3.0-or-later
// How the account service's answers are read: the body decoded as text in
// the character set its Content-Type names (UTF-8 when none), then parsed as
// JSON into an object: an empty body is {}, any other JSON value v becomes
// {"data": v} and text that is not JSON becomes {"raw": text}. Error answers
// (status 400 and above) become ApiException. Stateless; any thread.
#pragma once

#include <string>

#include "app/services/account/api_exception.h"
#include "app/services/account/http/http_transport.h"
#include "base/json.h"

namespace vx {

// The body as UTF-8 text. Bytes that are not valid in the named character
// set (or a character set nobody knows) end up as U+FFFD, never as an error.
std::string responseText(const HttpResponse& response);

// The answer's body as a JSON object, by the rules above.
Json decodeApiBody(const HttpResponse& response);

// The exception for an error answer whose body decoded to `body`: the
// body's text "code" or else "http_" + status, its text "message" or else
// the reason phrase.
ApiException apiExceptionFor(const HttpResponse& response, const Json& body);

}  // namespace vx
