// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard injection against the real X server (a US keymap under Xvfb):
// held keys, repeats, the Shift level, typing by keysym, the scratch keycode,
// dead keys and Ctrl+Alt+Del, read back as events of a test window.
#include "tests/unit/shell/x11_test_client.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gmock/gmock.h>

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// X keycodes of the evdev keymap: evdev code + 8.
constexpr int kA = 38, kB = 56, kC = 54, kQ = 24, kShiftL = 50, kApostrophe = 48;

class InputKeysTest : public X11ChannelTest {
 protected:
  void key(int code, rt::Value text, bool down, rt::List mods = {}) {
    ASSERT_TRUE(
        call("key", rt::Map{{"code", code}, {"text", std::move(text)}, {"mods", std::move(mods)}, {"down", down}})
            .ok());
  }
  static std::string press(int kc) { return "KeyPress " + std::to_string(kc); }
  static std::string release(int kc) { return "KeyRelease " + std::to_string(kc); }
};

TEST_F(InputKeysTest, AKeyWhoseCharacterMatchesIsHeldUntilItsKeyUp) {
  key(0x04, "a", true);
  key(0x04, "a", true);  // auto-repeat: not pressed again
  EXPECT_THAT(eventNames(), ElementsAre(press(kA)));
  EXPECT_EQ(channel().keys().heldKeys().at(0x04).keycode, kA);

  key(0x04, "", false);
  key(0x04, "", false);  // a second key-up finds nothing
  EXPECT_THAT(eventNames(), ElementsAre(press(kA), release(kA)));
  EXPECT_THAT(channel().keys().heldKeys(), IsEmpty());
}

TEST_F(InputKeysTest, AKeyUpWithoutAKeyDownDoesNothing) {
  key(0x05, "", false);
  EXPECT_THAT(eventNames(), IsEmpty());
}

TEST_F(InputKeysTest, ACharacterTheHostKeyDoesNotGiveIsTypedByKeysym) {
  // The viewer's layout put "b" on the key that gives "a" here.
  key(0x04, "b", true);
  EXPECT_THAT(eventNames(), ElementsAre(press(kB), release(kB)));
  EXPECT_THAT(channel().keys().heldKeys(), IsEmpty());
  key(0x04, "b", false);
  EXPECT_THAT(eventNames(), ElementsAre(press(kB), release(kB)));
}

TEST_F(InputKeysTest, HeldShiftSelectsTheKeysShiftedSymbol) {
  key(0xE1, "", true);
  key(0x04, "A", true);  // with Shift down the key gives "A": pressed directly
  key(0x04, "", false);
  key(0xE1, "", false);
  EXPECT_THAT(eventNames(), ElementsAre(press(kShiftL), press(kA), release(kA), release(kShiftL)));
}

TEST_F(InputKeysTest, AShiftedCharacterWithoutShiftHeldIsTypedWithShift) {
  key(0x04, "A", true);
  const std::vector<XEvent>& ev = events();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_THAT(eventNames(), ElementsAre(press(kShiftL), press(kA), release(kA), release(kShiftL)));
  EXPECT_TRUE(ev[1].xkey.state & ShiftMask);
}

TEST_F(InputKeysTest, ControlOrMetaIgnoresTheTextSoShortcutsArriveAsChords) {
  key(0xE0, "", true);
  key(0x06, "x", true, {"ctrl"});  // usage 0x06 is the C key
  key(0x06, "", false, {"ctrl"});
  key(0xE0, "", false);
  key(0x06, "q", true, {7, "meta"});
  EXPECT_THAT(eventNames(), ElementsAre(press(37), press(kC), release(kC), release(37), press(kC)));
}

TEST_F(InputKeysTest, ACharacterNoKeyCarriesIsTypedThroughOneScratchKeycode) {
  key(0x08, "€", true);
  std::vector<std::string> names = eventNames();
  int scratch = channel().keys().scratchKeycode();
  ASSERT_NE(scratch, 0);
  EXPECT_THAT(names, ElementsAre(press(scratch), release(scratch)));
  EXPECT_EQ(firstKeysym(static_cast<KeyCode>(scratch)), 0x010020ACu);  // U+20AC in the X11 Unicode form
  key(0x08, "", false);                                                // nothing was held

  clearEvents();
  key(0x08, "é", true);  // below U+0100: the code point is the keysym
  EXPECT_EQ(channel().keys().scratchKeycode(), scratch);
  EXPECT_THAT(eventNames(), ElementsAre(press(scratch), release(scratch)));
  EXPECT_EQ(firstKeysym(static_cast<KeyCode>(scratch)), XK_eacute);
}

TEST_F(InputKeysTest, TypingReleasesHeldShiftAndAltAroundTheCharacter) {
  key(0xE1, "", true);
  key(0xE2, "", true);
  clearEvents();
  key(0x04, "é", true);
  int scratch = channel().keys().scratchKeycode();
  ASSERT_NE(scratch, 0);
  constexpr int kAltL = 64;
  EXPECT_THAT(eventNames(), ElementsAre(release(kShiftL), release(kAltL), press(scratch), release(scratch),
                                        press(kShiftL), press(kAltL)));
  EXPECT_EQ(channel().keys().heldKeys().size(), 2u);
}

TEST_F(InputKeysTest, ADeadKeyAloneSendsNothing) {
  // The channel has looked at the keyboard before the layout changes: it
  // must see the key as it is now, not as it was.
  key(0x34, "", true);
  key(0x34, "", false);
  clearEvents();
  setKeysyms(kApostrophe, {XK_dead_acute, XK_dead_diaeresis});
  key(0x34, "", true);  // the apostrophe key, now dead
  key(0x34, "", false);
  key(0x04, "a", true);  // a marker: anything sent before it would show first
  EXPECT_THAT(eventNames(), ElementsAre(press(kA)));

  clearEvents();
  key(0x34, "", true, {"ctrl"});  // with Control it is a shortcut: pressed
  EXPECT_THAT(eventNames(), ElementsAre(press(kApostrophe)));
}

struct TextCase {
  const char* what;
  int code;
  rt::Value text;
  std::vector<std::string> (*expect)();
};

TEST_F(InputKeysTest, TextThatIsNotOneCharacterPressesTheKeyByItsCode) {
  const TextCase cases[] = {
      {"two characters", 0x04, "ab", [] { return std::vector<std::string>{press(kA)}; }},
      {"invalid UTF-8", 0x04, "\xff", [] { return std::vector<std::string>{press(kA)}; }},
      {"a control character", 0x04, "\t", [] { return std::vector<std::string>{press(kA)}; }},
      {"DEL", 0x04, "\x7f", [] { return std::vector<std::string>{press(kA)}; }},
      {"an embedded NUL", 0x04, std::string("a\0", 2), [] { return std::vector<std::string>{press(kA)}; }},
      {"null text", 0x04, rt::Value(), [] { return std::vector<std::string>{press(kA)}; }},
      {"text of another type", 0x04, rt::Value(65), [] { return std::vector<std::string>{press(kA)}; }},
      {"a code outside the table, no text", 0x70, "", [] { return std::vector<std::string>{}; }},
      {"a code outside the table, invalid text", 0x03, "\xc3", [] { return std::vector<std::string>{}; }},
      {"a code outside the table with a character", 0x1000, "q",
       [] { return std::vector<std::string>{press(kQ), release(kQ)}; }},
      {"a negative code with a character", -4, "q", [] { return std::vector<std::string>{press(kQ), release(kQ)}; }},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    clearEvents();
    key(c.code, c.text, true);
    EXPECT_EQ(eventNames(), c.expect());
    call("releaseAll");
  }
}

TEST_F(InputKeysTest, CtrlAltDelPressesAndReleasesTheThreeKeysInOrder) {
  int ctrl = XKeysymToKeycode(dpy_, XK_Control_L);
  int alt = XKeysymToKeycode(dpy_, XK_Alt_L);
  int del = XKeysymToKeycode(dpy_, XK_Delete);
  ASSERT_TRUE(call("keyCombo", rt::Map{{"name", "ctrl_alt_del"}}).ok());
  EXPECT_THAT(eventNames(),
              ElementsAre(press(ctrl), press(alt), press(del), release(del), release(alt), release(ctrl)));
  EXPECT_FALSE(anyKeyDown());
}

TEST_F(InputKeysTest, AnUnknownComboDoesNothing) {
  for (const rt::Value& name : {rt::Value("ctrl_alt_backspace"), rt::Value(""), rt::Value(3)}) {
    ASSERT_TRUE(call("keyCombo", rt::Map{{"name", name}}).ok());
  }
  EXPECT_THAT(eventNames(), IsEmpty());
}

}  // namespace
}  // namespace vx::test
