// SPDX-License-Identifier: GPL-3.0-or-later
// A snapshot of the server's keyboard mapping, read fresh for each use:
// Xlib's own cached maps are not refreshed when another client (a layout
// switch, or our own remap of the scratch keycode) changes the mapping.
// Main thread only.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "shell/x_handles.h"

namespace vx::shell {

// The keysym a key gives at `level` of group 0, from the server's current
// XKB map, with XkbKeycodeToKeysym's rules; NoSymbol when there is none.
KeySym LevelKeysym(Display* dpy, KeyCode keycode, int level);

class KeyboardMap {
 public:
  // Reads the core keyboard mapping for the full keycode range.
  explicit KeyboardMap(Display* dpy);

  struct Carrier {
    KeyCode keycode = 0;
    bool shift = false;  // the keysym is the key's second one
  };
  // The lowest keycode whose first keysym is `keysym`; else the lowest whose
  // second one is (then Shift is needed).
  std::optional<Carrier> carrierOf(KeySym keysym) const;
  // The keycode carrying `keysym` in any position, as XKeysymToKeycode looks
  // (column by column, lowest keycode first); 0 when none.
  KeyCode keycodeOf(KeySym keysym) const;
  // The highest keycode all of whose keysyms are empty; 0 when none.
  KeyCode highestEmpty() const;

  // Makes `keycode` give `keysym` at both of its first two positions and
  // waits until the server applied it.
  static void remap(Display* dpy, KeyCode keycode, KeySym keysym);

 private:
  KeySym at(int keycode, int column) const;

  int min_ = 0;
  int max_ = 0;
  int perKeycode_ = 0;
  KeySymArrayPtr syms_;
};

}  // namespace vx::shell
