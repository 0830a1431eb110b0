// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "runtime/hid_usages.h"

namespace vx::rt {
namespace {

TEST(HidUsages, TheViewersReadingOfAKeyIsTheUsageTheHostPresses) {
  int named = 0;
  for (std::int32_t usage = 0; usage <= 0xFF; ++usage) {
    const int evdev = HidToEvdev(usage);
    if (evdev < 0) continue;
    ++named;
    // Backslash and the non-US hash are one key, read as backslash.
    const std::int32_t expected = usage == 0x32 ? 0x31 : usage;
    EXPECT_EQ(EvdevToHid(evdev), expected) << std::hex << usage;
  }
  EXPECT_EQ(named, kHidUsageCount);
  EXPECT_EQ(EvdevToHid(0), 0);
  EXPECT_EQ(EvdevToHid(-8), 0);
  EXPECT_EQ(EvdevToHid(240), 0) << "a key no usage names";
}

}  // namespace
}  // namespace vx::rt
