// SPDX-License-Identifier: GPL-3.0-or-later
// PhysicalKey: what the remote view sends for a key event of this desktop:
// the physical key as a USB HID usage (from the X keycode, so the host's
// layout decides the character of keys sent without text), the character
// typed (none for control characters and key releases) and the modifiers
// held now, in the order "ctrl", "alt", "shift", "meta". A modifier key's
// own press already counts it as held; its release no longer does. Pure;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct PhysicalKey {
  std::int32_t usage = 0;  // 0: a key the usage table does not name
  std::optional<std::string> text;
  std::vector<std::string> mods;

  // keycode: the X keycode (evdev code + 8); keyval: the toolkit's key
  // symbol; state: the modifier mask before the event (GdkModifierType
  // bits); down: press or release.
  static PhysicalKey fromEvent(int keycode, unsigned keyval, unsigned state, bool down);
};

}  // namespace vx
