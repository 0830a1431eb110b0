// SPDX-License-Identifier: GPL-3.0-or-later
// A random (version 4) UUID in its 36-character text form, for record and
// transfer ids. Any thread.
#pragma once

#include <string>

namespace vx {

std::string newUuid();

}  // namespace vx
