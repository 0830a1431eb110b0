// SPDX-License-Identifier: GPL-3.0-or-later
// The X keycode of a USB HID keyboard-page usage a viewer sends: the Linux
// evdev code of the usage's key (the shared table in runtime/hid_usages)
// plus 8. Pure data; any thread.
#pragma once

#include <cstdint>

#include "runtime/hid_usages.h"

namespace vx::shell {

using rt::HidToEvdev;
using rt::kHidUsageCount;

// The X keycode of a usage, or 0 (no key) outside the table.
std::uint8_t HidToKeycode(std::int32_t usage);

}  // namespace vx::shell
