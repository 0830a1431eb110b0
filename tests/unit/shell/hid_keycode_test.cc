// SPDX-License-Identifier: GPL-3.0-or-later
// The HID usage table: exactly the 106 usages of the keyboard page that a
// viewer sends, each on the keycode the Linux kernel gives that key.
#include "shell/hid_keycode.h"

#include <gtest/gtest.h>

#include <set>

namespace vx::shell {
namespace {

TEST(HidToKeycode, MapsExactlyTheTableUsagesToDistinctKeys) {
  int mapped = 0;
  std::set<int> keycodes;
  for (std::int32_t usage = -300; usage < 0x10000; ++usage) {
    std::uint8_t kc = HidToKeycode(usage);
    if (kc == 0) continue;
    ++mapped;
    keycodes.insert(kc);
    EXPECT_TRUE((usage >= 0x04 && usage <= 0x65) || (usage >= 0xE0 && usage <= 0xE7)) << usage;
    EXPECT_GE(kc, 9) << usage;
  }
  EXPECT_EQ(mapped, kHidUsageCount);
  // Backslash and non-US hash are the same key; every other usage has its own.
  EXPECT_EQ(keycodes.size(), static_cast<std::size_t>(kHidUsageCount - 1));
}

struct KeyCase {
  std::int32_t usage;
  int evdev;
  const char* key;
};

TEST(HidToKeycode, GivesTheKernelsKeyPlusEight) {
  const KeyCase cases[] = {
      {0x04, 30, "A"},         {0x1D, 44, "Z"},         {0x1E, 2, "1"},          {0x27, 11, "0"},
      {0x28, 28, "Enter"},     {0x2C, 57, "Space"},     {0x31, 43, "backslash"}, {0x32, 43, "non-US hash"},
      {0x35, 41, "grave"},     {0x39, 58, "Caps Lock"}, {0x3A, 59, "F1"},        {0x43, 68, "F10"},
      {0x44, 87, "F11"},       {0x45, 88, "F12"},       {0x46, 99, "Print"},     {0x48, 119, "Pause"},
      {0x4C, 111, "Delete"},   {0x4F, 106, "Right"},    {0x52, 103, "Up"},       {0x53, 69, "Num Lock"},
      {0x58, 96, "KP Enter"},  {0x59, 79, "KP 1"},      {0x62, 82, "KP 0"},      {0x63, 83, "KP period"},
      {0x64, 86, "non-US \\"}, {0x65, 127, "Menu"},     {0xE0, 29, "LCtrl"},     {0xE3, 125, "LMeta"},
      {0xE4, 97, "RCtrl"},     {0xE6, 100, "RAlt"},     {0xE7, 126, "RMeta"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(HidToEvdev(c.usage), c.evdev) << c.key;
    EXPECT_EQ(HidToKeycode(c.usage), c.evdev + 8) << c.key;
  }
}

TEST(HidToKeycode, UsagesOutsideTheTableGiveNoKey) {
  for (std::int32_t usage : {0, 3, 0x66, 0x70, 0xDF, 0xE8, 0x104, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(HidToKeycode(usage), 0) << usage;
    EXPECT_EQ(HidToEvdev(usage), -1) << usage;
  }
}

}  // namespace
}  // namespace vx::shell
