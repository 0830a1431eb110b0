// SPDX-License-Identifier: GPL-3.0-or-later
// The USB HID keyboard-page usages that travel between viewer and host,
// and the Linux evdev key codes of the physical keys they name, as the
// kernel's HID input layer maps them (X keycode = evdev code + 8). The host
// presses keys by usage; the viewer turns its physical keys into usages.
// One table for both directions. Pure data; any thread.
#pragma once

#include <cstdint>

namespace vx::rt {

// The number of usages the table holds (0x04-0x65 and 0xE0-0xE7).
inline constexpr int kHidUsageCount = 106;

// The Linux evdev key code of a usage, or -1 outside the table.
int HidToEvdev(std::int32_t usage);
// The usage of an evdev key code, or 0 when no usage of the table names it.
// Backslash and the non-US hash share one key: it reads as backslash (0x31).
std::int32_t EvdevToHid(int evdev);

}  // namespace vx::rt
