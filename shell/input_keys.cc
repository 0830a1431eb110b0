// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_keys.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>

#include <algorithm>

#include "shell/hid_keycode.h"
#include "shell/keyboard_map.h"

namespace vx::shell {
namespace {

// Replays key events on the X server and keeps in held_ which keycode each pressed usage went to.
// key() compares the wanted character with what the host key gives under the held Shift and AltGr,
// then either presses that key and records it, or passes the keysym to typeKeysym(), which taps it
// at once and records nothing. held_ therefore serves three purposes: matching key-ups, ignoring
// auto-repeat and supplying the modifier state.
constexpr std::int32_t kLeftShift = 0xE1;
constexpr std::int32_t kRightShift = 0xE5;
constexpr std::int32_t kLeftAlt = 0xE2;
constexpr std::int32_t kRightAlt = 0xE6;  // AltGr on most layouts

// Covers 0xFE50 up to and including 0xFE93.
bool isDeadKey(KeySym k) { return k >= 0xFE50 && k < 0xFE50 + 68; }

bool hasCtrlOrMeta(const std::vector<std::string>& mods) {
  return std::any_of(mods.begin(), mods.end(), [](const std::string& m) { return m == "ctrl" || m == "meta"; });
}

// Keycode 0 means that no key was found, so callers may pass a failed lookup straight in. Nothing
// is flushed here.
void fakeKey(Display* dpy, KeyCode kc, bool down) {
  if (kc != 0) XTestFakeKeyEvent(dpy, kc, down ? True : False, CurrentTime);
}

}  // namespace

KeyInjector::KeyInjector(InputDisplay& display) : display_(display) {}

std::optional<unsigned long> KeyInjector::WantedKeysym(const std::string& text, const std::vector<std::string>& mods) {
  // With Ctrl or Meta the key itself matters, not its character, so key() presses it as it is.
  if (hasCtrlOrMeta(mods) || text.empty()) return std::nullopt;
  const char* end = nullptr;
  // Validation has to come first: the GLib calls below assume well-formed UTF-8.
  if (!g_utf8_validate_len(text.data(), text.size(), &end)) return std::nullopt;
  if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) != 1) return std::nullopt;
  gunichar c = g_utf8_get_char(text.data());
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  // Latin-1 keysyms equal their code points, others get an offset: U+00E9 gives 0xE9, U+0416 gives
  // 0x01000416.
  return c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(c) + 0x01000000;
}

void KeyInjector::key(std::int32_t code, const std::string& text, const std::vector<std::string>& mods, bool down) {
  if (!display_.canInject()) return;
  Display* dpy = display_.get();
  if (!down) {
    auto it = held_.find(code);
    // Characters sent through typeKeysym() were never recorded, so their key-up ends here.
    if (it == held_.end()) return;
    fakeKey(dpy, it->second.keycode, false);
    XFlush(dpy);
    held_.erase(it);
    return;
  }
  if (held(code)) return;  // auto-repeat: the key is already down

  KeyCode keycode = HidToKeycode(code);
  std::optional<KeySym> wanted = WantedKeysym(text, mods);
  // Without a host key for the usage, the character can still be typed by keysym.
  if (keycode == 0) {
    if (wanted) typeKeysym(*wanted);
    return;
  }
  int shift = held(kLeftShift) || held(kRightShift) ? 1 : 0;
  int altgr = held(kRightAlt) ? 1 : 0;
  // Shift adds 1 and AltGr adds 2, so both together ask for level 3.
  KeySym current = LevelKeysym(dpy, keycode, shift + 2 * altgr);
  // A dead key alone composes nothing on the viewer either.
  if (text.empty() && !hasCtrlOrMeta(mods) && isDeadKey(current)) return;
  if (!wanted || *wanted == current) {
    fakeKey(dpy, keycode, true);
    XFlush(dpy);
    held_[code] = PressedKey{keycode};
    return;
  }
  typeKeysym(*wanted);
}

void KeyInjector::typeKeysym(unsigned long keysym) {
  Display* dpy = display_.get();
  KeyboardMap map(dpy);
  std::optional<KeyboardMap::Carrier> carrier = map.carrierOf(keysym);
  if (!carrier) {
    // Chosen once and then reused: after the first remap the key is no longer empty, and a new
    // search would use up another one.
    if (scratch_ == 0) scratch_ = map.highestEmpty();
    if (scratch_ == 0) return;  // no key can carry it
    KeyboardMap::remap(dpy, scratch_, keysym);
    carrier = KeyboardMap::Carrier{scratch_, false};
  }
  // Held Shift or Alt would change what the key types.
  std::vector<KeyCode> released;
  // The entries stay in held_, so the modifiers can be pressed again below and their own key-up
  // still finds them.
  for (std::int32_t usage : {kLeftShift, kRightShift, kLeftAlt, kRightAlt}) {
    auto it = held_.find(usage);
    if (it == held_.end()) continue;
    fakeKey(dpy, it->second.keycode, false);
    released.push_back(it->second.keycode);
  }
  // Pressed only after the held modifiers are up; 0 makes both Shift calls do nothing.
  KeyCode shift = carrier->shift ? map.keycodeOf(XK_Shift_L) : 0;
  fakeKey(dpy, shift, true);
  fakeKey(dpy, carrier->keycode, true);
  fakeKey(dpy, carrier->keycode, false);
  fakeKey(dpy, shift, false);
  for (KeyCode kc : released) fakeKey(dpy, kc, true);
  XFlush(dpy);
}

void KeyInjector::ctrlAltDel() {
  if (!display_.canInject()) return;
  Display* dpy = display_.get();
  KeyboardMap map(dpy);
  KeyCode ctrl = map.keycodeOf(XK_Control_L);
  KeyCode alt = map.keycodeOf(XK_Alt_L);
  KeyCode del = map.keycodeOf(XK_Delete);
  fakeKey(dpy, ctrl, true);
  fakeKey(dpy, alt, true);
  fakeKey(dpy, del, true);
  fakeKey(dpy, del, false);
  fakeKey(dpy, alt, false);
  fakeKey(dpy, ctrl, false);
  XFlush(dpy);
}

void KeyInjector::releaseKeys() {
  Display* dpy = display_.get();
  for (const auto& [usage, pressed] : held_) fakeKey(dpy, pressed.keycode, false);
  held_.clear();
  // Goes out whether or not held_ had the modifier.
  for (std::int32_t usage = 0xE0; usage <= 0xE7; ++usage) fakeKey(dpy, HidToKeycode(usage), false);
}

}  // namespace vx::shell
