// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG of one monitor's rectangle of the root window (`Screenshot`), taken
// through the toolkit's own X connection. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/input_monitors.h"

namespace vx::shell {

// Nothing when the toolkit's display is not an X11 display, the monitor is
// empty, or the capture or the encoding fails.
std::optional<std::vector<std::uint8_t>> Screenshot(const Monitor& monitor);

}  // namespace vx::shell
