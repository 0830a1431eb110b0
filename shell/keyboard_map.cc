// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/keyboard_map.h"

#include <X11/XKBlib.h>

namespace vx::shell {

// Answers which keysym a key gives and which key gives a keysym. LevelKeysym() asks XKB for one
// key and level, while KeyboardMap copies the core mapping once and searches that copy by row
// (keycode) and column (position). remap() changes the server only, so a KeyboardMap built earlier
// still shows the old mapping.
KeySym LevelKeysym(Display* dpy, KeyCode kc, int level) {
  XkbDescHolder xkb(XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  if (!xkb || !xkb->map) return NoSymbol;
  const int group = 0;
  // Must precede the Xkb macros, which index per-key arrays without a range check.
  if (kc < xkb->min_key_code || kc > xkb->max_key_code) return NoSymbol;
  if (level < 0 || group >= XkbKeyNumGroups(xkb.get(), kc)) return NoSymbol;
  if (level >= XkbKeyGroupWidth(xkb.get(), kc, group)) {
    // Like the core protocol: a one-level key gives its symbol at level 1 too.
    if (XkbKeyGroupWidth(xkb.get(), kc, group) != 1 || level != 1) return NoSymbol;
    level = 0;
  }
  return XkbKeySymEntry(xkb.get(), kc, level, group);
}

KeyboardMap::KeyboardMap(Display* dpy) {
  XDisplayKeycodes(dpy, &min_, &max_);
  if (max_ < min_) return;
  syms_.reset(XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_), max_ - min_ + 1, &perKeycode_));
  // With zero columns the lookups find nothing after a failed read.
  if (!syms_) perKeycode_ = 0;
}

KeySym KeyboardMap::at(int keycode, int column) const {
  if (!syms_ || column >= perKeycode_) return NoSymbol;
  // Rows start at min_: with min_ 8 and 7 columns, keycode 38, column 1 is entry 30 * 7 + 1 = 211.
  return syms_.get()[(keycode - min_) * perKeycode_ + column];
}

std::optional<KeyboardMap::Carrier> KeyboardMap::carrierOf(KeySym keysym) const {
  // NoSymbol fills unused positions, so searching for it would match a blank one.
  if (keysym == NoSymbol) return std::nullopt;
  // Columns are the outer loop, so a key needing no Shift wins even over a lower keycode that
  // needs it.
  for (int column = 0; column < 2; ++column)
    for (int kc = min_; kc <= max_; ++kc)
      if (at(kc, column) == keysym) return Carrier{static_cast<KeyCode>(kc), column == 1};
  return std::nullopt;
}

KeyCode KeyboardMap::keycodeOf(KeySym keysym) const {
  if (keysym == NoSymbol) return 0;
  for (int column = 0; column < perKeycode_; ++column)
    for (int kc = min_; kc <= max_; ++kc)
      if (at(kc, column) == keysym) return static_cast<KeyCode>(kc);
  return 0;
}

KeyCode KeyboardMap::highestEmpty() const {
  if (!syms_) return 0;
  for (int kc = max_; kc >= min_; --kc) {
    bool empty = true;
    for (int column = 0; column < perKeycode_ && empty; ++column) empty = at(kc, column) == NoSymbol;
    if (empty) return static_cast<KeyCode>(kc);
  }
  return 0;
}

void KeyboardMap::remap(Display* dpy, KeyCode keycode, KeySym keysym) {
  // Having both positions equal lets typeKeysym() tap the key without Shift.
  KeySym pair[2] = {keysym, keysym};
  XChangeKeyboardMapping(dpy, keycode, 2, pair, 1);
  XSync(dpy, False);
}

}  // namespace vx::shell
