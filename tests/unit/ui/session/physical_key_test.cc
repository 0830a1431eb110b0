// SPDX-License-Identifier: GPL-3.0-or-later
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "app/ui/session/physical_key.h"

namespace vx {
namespace {

using Mods = std::vector<std::string>;

// Feeds a table of key events to PhysicalKey::fromEvent and compares the usage, the text and the
// modifiers that come back. The usage follows the keycode, so the place of the key decides it:
// keycode 24 gives 0x14 even when the layout makes it type an "a". The text follows the keyval and
// is present only on a press that yields a printable character.
TEST(PhysicalKey, SendsTheKeysUsageTheCharacterAndTheModifiersInTheirOrder) {
  struct Case {
    const char* what;
    int keycode;  // X keycode: evdev + 8
    unsigned keyval;
    // GDK reports the modifiers as they were before the event. A Control press thus arrives with
    // state 0 and its release with GDK_CONTROL_MASK still set, while the expected mods describe
    // the moment after the event.
    unsigned state;
    bool down;
    // 0 means that the key has no usage.
    std::int32_t usage;
    std::optional<std::string> text;
    Mods mods;
  };
  const unsigned all = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;
  const Case cases[] = {
      {"a", 38, GDK_KEY_a, 0, true, 0x04, "a", {}},
      {"A with shift", 38, GDK_KEY_A, GDK_SHIFT_MASK, true, 0x04, "A", {"shift"}},
      {"all modifiers, in order", 38, GDK_KEY_a, all, true, 0x04, "a", {"ctrl", "alt", "shift", "meta"}},
      {"a released: no character", 38, GDK_KEY_a, 0, false, 0x04, std::nullopt, {}},
      {"q on an AZERTY desk is still the Q key's place", 24, GDK_KEY_a, 0, true, 0x14, "a", {}},
      {"Return: a control character", 36, GDK_KEY_Return, 0, true, 0x28, std::nullopt, {}},
      {"euro sign", 26, GDK_KEY_EuroSign, 0, true, 0x08, "\xE2\x82\xAC", {}},
      {"left Control pressed counts as held", 37, GDK_KEY_Control_L, 0, true, 0xE0, std::nullopt, {"ctrl"}},
      {"left Control released no longer does", 37, GDK_KEY_Control_L, GDK_CONTROL_MASK, false, 0xE0, std::nullopt, {}},
      {"right Alt pressed", 108, GDK_KEY_ISO_Level3_Shift, 0, true, 0xE6, std::nullopt, {"alt"}},
      {"backslash key", 51, GDK_KEY_backslash, 0, true, 0x31, "\\", {}},
      {"a key outside the table", 8 + 240, GDK_KEY_VoidSymbol, 0, true, 0, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto k = PhysicalKey::fromEvent(c.keycode, c.keyval, c.state, c.down);
    EXPECT_EQ(k.usage, c.usage) << c.what;
    EXPECT_EQ(k.text, c.text) << c.what;
    EXPECT_EQ(k.mods, c.mods) << c.what;
  }
}

}  // namespace
}  // namespace vx
