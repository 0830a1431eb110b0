// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard injection through XTest (`Key`): keys arrive as USB HID usages,
// optionally with the character the viewer's keyboard produced. A key whose
// host keysym matches that character (or that comes without one) is pressed
// and held until its key-up; any other character is typed by keysym, through
// a scratch keycode when no key carries it. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/input_display.h"

namespace vx::shell {

// The keycode pressed for a usage, so that the release goes to the same
// keycode even when the keyboard mapping changed in between.
struct PressedKey {
  std::uint8_t keycode = 0;
};

class KeyInjector {
 public:
  explicit KeyInjector(InputDisplay& display);

  void key(std::int32_t code, const std::string& text, const std::vector<std::string>& mods, bool down);
  // Control_L, Alt_L, Delete pressed in that order and released in reverse.
  void ctrlAltDel();
  // Releases every held key in ascending usage order, forgets them, and
  // releases the eight modifier keys (no flush: the caller flushes once).
  void releaseKeys();

  const std::map<std::int32_t, PressedKey>& heldKeys() const { return held_; }
  std::uint8_t scratchKeycode() const { return scratch_; }

  // The X keysym a viewer's character asks for, or none: exactly one valid
  // UTF-8 character, not a control character, and no "ctrl"/"meta" in mods.
  static std::optional<unsigned long> WantedKeysym(const std::string& text, const std::vector<std::string>& mods);

 private:
  void typeKeysym(unsigned long keysym);
  bool held(std::int32_t usage) const { return held_.count(usage) != 0; }

  InputDisplay& display_;
  std::map<std::int32_t, PressedKey> held_;
  std::uint8_t scratch_ = 0;
};

}  // namespace vx::shell
