// SPDX-License-Identifier: GPL-3.0-or-later
// typeNameOf(): the unqualified name of an exception's dynamic type
// ("JsonDecodeError", "parse_error"), for log lines that must name the kind
// of fault without its text (which may quote a password, a file's content or
// a service's answer). Any thread.
#pragma once

#include <exception>
#include <string>

namespace vx {

std::string typeNameOf(const std::exception& e);

}  // namespace vx
