// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/physical_key.h"

#include <gdk/gdk.h>

#include "runtime/hid_usages.h"

namespace vx {

namespace {

// Turns one desktop key event into a HID usage, modifier names and, for a press, the typed text.
// The usage is found first, because it tells whether the key is itself a modifier and so how the
// event's modifier mask must be corrected. The modifiers are single bits, so one can be added or
// removed without touching the others.
enum Mod { kCtrl = 1, kAlt = 2, kShift = 4, kMeta = 8 };

int modsOfState(unsigned state) {
  int m = 0;
  if (state & GDK_CONTROL_MASK) m |= kCtrl;
  if (state & GDK_MOD1_MASK) m |= kAlt;
  if (state & GDK_SHIFT_MASK) m |= kShift;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) m |= kMeta;
  return m;
}

// The modifier a usage's key is, if any: left and right Control, Shift,
// Alt and Meta.
int modOfUsage(std::int32_t usage) {
  switch (usage) {
    case 0xE0:
    case 0xE4:
      return kCtrl;
    case 0xE1:
    case 0xE5:
      return kShift;
    case 0xE2:
    case 0xE6:
      return kAlt;
    case 0xE3:
    case 0xE7:
      return kMeta;
    default:
      return 0;
  }
}

}  // namespace

PhysicalKey PhysicalKey::fromEvent(int keycode, unsigned keyval, unsigned state, bool down) {
  PhysicalKey k;
  k.usage = rt::EvdevToHid(keycode - 8);
  int mods = modsOfState(state);
  // Pressing left Control arrives with an empty mask and yields "ctrl"; its release arrives with
  // the Control bit set and yields no name.
  if (int own = modOfUsage(k.usage)) mods = down ? (mods | own) : (mods & ~own);
  static constexpr std::pair<int, const char*> kOrder[] = {
      {kCtrl, "ctrl"}, {kAlt, "alt"}, {kShift, "shift"}, {kMeta, "meta"}};
  for (const auto& [bit, name] : kOrder)
    if (mods & bit) k.mods.emplace_back(name);
  if (down) {
    const gunichar c = gdk_keyval_to_unicode(keyval);
    // Keys without a character, such as the arrows, convert to 0 and are dropped by the same test.
    if (c >= 0x20 && c != 0x7F) {
      char buf[8] = {};
      // The conversion writes no terminator, so the returned length bounds the string.
      const int n = g_unichar_to_utf8(c, buf);
      k.text = std::string(buf, static_cast<std::size_t>(n));
    }
  }
  return k;
}

}  // namespace vx
