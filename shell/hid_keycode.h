// The USB HID keyboard-page usages a viewer sends, mapped to X keycodes as
// the Linux kernel's HID input layer maps them to evdev codes (keycode =
// evdev code + 8). Pure data; any thread.
#pragma once

#include <cstdint>

namespace vx::shell {

// The number of usages the table holds (0x04-0x65 and 0xE0-0xE7).
inline constexpr int kHidUsageCount = 106;

// The Linux evdev key code of a usage, or -1 outside the table.
int HidToEvdev(std::int32_t usage);
// The X keycode of a usage, or 0 (no key) outside the table.
std::uint8_t HidToKeycode(std::int32_t usage);

}  // namespace vx::shell
