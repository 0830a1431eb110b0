// SPDX-License-Identifier: GPL-3.0-or-later
// JSON on every wire and stored form keeps its key order.
#pragma once

#include <nlohmann/json.hpp>

namespace vx {
using Json = nlohmann::ordered_json;
}  // namespace vx
