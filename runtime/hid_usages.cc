// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/hid_usages.h"

#include <array>

namespace vx::rt {
namespace {

// Usages 0x04 to 0x65, in usage order.
constexpr std::array<std::uint8_t, 0x65 - 0x04 + 1> kMain = {
    // 0x04-0x1D: letters A to Z
    30,
    48,
    46,
    32,
    18,
    33,
    34,
    35,
    23,
    36,
    37,
    38,
    50,
    49,
    24,
    25,
    16,
    19,
    31,
    20,
    22,
    47,
    17,
    45,
    21,
    44,
    // 0x1E-0x27: digits 1 to 9, then 0
    2,
    3,
    4,
    5,
    6,
    7,
    8,
    9,
    10,
    11,
    // 0x28-0x2C: Enter, Escape, Backspace, Tab, Space
    28,
    1,
    14,
    15,
    57,
    // 0x2D-0x30: minus, equal, left bracket, right bracket
    12,
    13,
    26,
    27,
    // 0x31, 0x32: backslash and non-US hash are the same key
    43,
    43,
    // 0x33-0x38: semicolon, apostrophe, grave, comma, period, slash
    39,
    40,
    41,
    51,
    52,
    53,
    // 0x39: Caps Lock
    58,
    // 0x3A-0x45: F1 to F12
    59,
    60,
    61,
    62,
    63,
    64,
    65,
    66,
    67,
    68,
    87,
    88,
    // 0x46-0x48: Print Screen, Scroll Lock, Pause
    99,
    70,
    119,
    // 0x49-0x4E: Insert, Home, Page Up, Delete, End, Page Down
    110,
    102,
    104,
    111,
    107,
    109,
    // 0x4F-0x52: Right, Left, Down, Up
    106,
    105,
    108,
    103,
    // 0x53: Num Lock
    69,
    // 0x54-0x58: keypad slash, asterisk, minus, plus, Enter
    98,
    55,
    74,
    78,
    96,
    // 0x59-0x63: keypad 1 to 9, 0, period
    79,
    80,
    81,
    75,
    76,
    77,
    71,
    72,
    73,
    82,
    83,
    // 0x64: non-US backslash
    86,
    // 0x65: Application (menu)
    127,
};

// Usages 0xE0 to 0xE7: left Control, Shift, Alt, Meta, then the right ones.
constexpr std::array<std::uint8_t, 8> kModifiers = {29, 42, 56, 125, 97, 54, 100, 126};

static_assert(kMain.size() + kModifiers.size() == kHidUsageCount);

}  // namespace

int HidToEvdev(std::int32_t usage) {
  if (usage >= 0x04 && usage <= 0x65) return kMain[static_cast<std::size_t>(usage - 0x04)];
  if (usage >= 0xE0 && usage <= 0xE7) return kModifiers[static_cast<std::size_t>(usage - 0xE0)];
  return -1;
}

std::int32_t EvdevToHid(int evdev) {
  if (evdev <= 0) return 0;
  // The first usage in table order wins, so the shared backslash key reads
  // as backslash rather than as the non-US hash.
  for (std::size_t i = 0; i < kMain.size(); ++i)
    if (kMain[i] == evdev) return static_cast<std::int32_t>(0x04 + i);
  for (std::size_t i = 0; i < kModifiers.size(); ++i)
    if (kModifiers[i] == evdev) return static_cast<std::int32_t>(0xE0 + i);
  return 0;
}

}  // namespace vx::rt
