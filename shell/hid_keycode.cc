// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/hid_keycode.h"

namespace vx::shell {

std::uint8_t HidToKeycode(std::int32_t usage) {
  int evdev = HidToEvdev(usage);
  return evdev < 0 ? 0 : static_cast<std::uint8_t>(evdev + 8);
}

}  // namespace vx::shell
