// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer injection against the real X server: positions read back with
// XQueryPointer, buttons and wheel clicks read as events of a test window.
#include "tests/unit/shell/x11_test_client.h"

#include <gmock/gmock.h>

#include <cmath>

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends mouse and wheel calls through the channel and checks their effect in the position, button
// mask and events that the X server reports. Coordinates are fractions of the selected monitor, so
// tests that compare pixels first define two monitors side by side. A syncChannel call goes before
// the pointer state is read. The wheel tests also read the channel's accumulators, which carry the
// part of a delta too small for a click over to the next call.
class InputPointerTest : public X11ChannelTest {};

// The coordinates are rt::Value so that a row can pass integers as well as doubles. A fraction of
// 1.0 means the last pixel, not one past it: on the right monitor 960 + 959 = 1919.
struct MoveCase {
  const char* what;
  std::int64_t index;
  rt::Value x, y;
  int expectX, expectY;
};

TEST_F(InputPointerTest, MouseMoveLandsOnTheExactPixelOfTheSelectedMonitor) {
  defineTwoMonitors();
  const MoveCase cases[] = {
      {"left top-left", 0, 0.0, 0.0, 0, 0},
      {"left bottom-right", 0, 1.0, 1.0, 959, 1079},
      {"right top-left", 1, 0.0, 0.0, 960, 0},
      {"right bottom-right", 1, 1.0, 1.0, 1919, 1079},
      // 959 * 0.5 = 479.5 and 1079 * 0.5 = 539.5: halves round away from zero.
      {"right centre", 1, 0.5, 0.5, 1440, 540},
      {"right, negative half", 1, -0.5, 0.0, 480, 0},
      {"integers are numbers", 1, 0, 1, 960, 1079},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    call("selectScreen", rt::Map{{"index", c.index}});
    ASSERT_TRUE(call("mouseMove", rt::Map{{"x", c.x}, {"y", c.y}}).ok());
    syncChannel();
    PointerState p = pointer();
    EXPECT_EQ(p.x, c.expectX);
    EXPECT_EQ(p.y, c.expectY);
  }
}

TEST_F(InputPointerTest, AnIndexOutOfRangeActsAsTheFirstMonitorFromItsNextUse) {
  defineTwoMonitors();
  // One past the last index, a negative one, and 2^40, which does not fit in 32 bits.
  for (std::int64_t index : {std::int64_t{2}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(index);
    call("selectScreen", rt::Map{{"index", index}});
    call("mouseMove", rt::Map{{"x", 1.0}, {"y", 1.0}});
    syncChannel();
    // 959 is the right edge of the left monitor; on the right one the same call would give 1919.
    EXPECT_EQ(pointer().x, 959);
    EXPECT_EQ(channel().monitors().selectedIndex(), 0);
  }
}

// X numbers the buttons 1 left, 2 middle and 3 right. An unknown name, null and a non-string all
// fall back to 1.
struct ButtonCase {
  rt::Value name;
  unsigned expectButton;
};

TEST_F(InputPointerTest, ButtonsArePressedAndReleasedAtThePointerPosition) {
  defineTwoMonitors();
  call("selectScreen", rt::Map{{"index", 1}});
  const ButtonCase cases[] = {
      {"left", 1}, {"right", 3}, {"middle", 2}, {"back", 1}, {rt::Value(), 1}, {rt::Value(7), 1},
  };
  for (const ButtonCase& c : cases) {
    clearEvents();
    // No mouseMove comes first: the button call itself must move the pointer before pressing, or
    // the press would carry the old position.
    call("mouseButton", rt::Map{{"x", 0.25}, {"y", 0.5}, {"button", c.name}, {"down", true}});
    call("mouseButton", rt::Map{{"x", 0.25}, {"y", 0.5}, {"button", c.name}, {"down", false}});
    const std::vector<XEvent>& ev = events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, ButtonPress);
    EXPECT_EQ(ev[1].type, ButtonRelease);
    for (const XEvent& e : ev) {
      EXPECT_EQ(e.xbutton.button, c.expectButton);
      EXPECT_EQ(e.xbutton.x_root, 960 + 240);  // round(959 * 0.25) = 240
      EXPECT_EQ(e.xbutton.y_root, 540);
    }
  }
}

TEST_F(InputPointerTest, ADownThatIsNotABoolIsARelease) {
  call("mouseButton", rt::Map{{"x", 0.5}, {"y", 0.5}, {"button", "left"}, {"down", true}});
  // The integer 1 reads as false, so a malformed call lets go of the button and does not hold it.
  call("mouseButton", rt::Map{{"x", 0.5}, {"y", 0.5}, {"button", "left"}, {"down", 1}});
  EXPECT_THAT(eventNames(), ElementsAre("ButtonPress 1", "ButtonRelease 1"));
}

TEST_F(InputPointerTest, WheelDeltasBecomeClicksOfFortyUnits) {
  auto wheel = [&](double dx, double dy) { call("wheel", rt::Map{{"x", 0.5}, {"y", 0.5}, {"dx", dx}, {"dy", dy}}); };
  wheel(0, 15);
  wheel(0, 15);
  // 15 + 15 = 30 is short of the 40 units of a click, so nothing is sent but the sum is kept.
  EXPECT_THAT(eventNames(), IsEmpty());
  wheel(0, 15);
  EXPECT_THAT(eventNames(), ElementsAre("ButtonPress 5", "ButtonRelease 5"));
  // 45 units made one click of 40, and 5 remain for the next call.
  EXPECT_EQ(channel().pointer().wheelY(), 5);

  clearEvents();
  wheel(0, -105);  // 5 - 105 = -100: two clicks up, -20 kept
  EXPECT_THAT(eventNames(), ElementsAre("ButtonPress 4", "ButtonRelease 4", "ButtonPress 4", "ButtonRelease 4"));
  EXPECT_EQ(channel().pointer().wheelY(), -20);

  clearEvents();
  // Vertically -20 + 60 = 40 gives one click and leaves 0; horizontally 45 gives one click and
  // leaves 5.
  wheel(45, 60);  // vertical first, then horizontal
  EXPECT_THAT(eventNames(), ElementsAre("ButtonPress 5", "ButtonRelease 5", "ButtonPress 7", "ButtonRelease 7"));
  clearEvents();
  wheel(-85, 0);  // 5 - 85 = -80
  EXPECT_THAT(eventNames(), ElementsAre("ButtonPress 6", "ButtonRelease 6", "ButtonPress 6", "ButtonRelease 6"));
  EXPECT_EQ(channel().pointer().wheelX(), 0);
  EXPECT_EQ(channel().pointer().wheelY(), 0);

  // Both amounts are below one click and would otherwise wait in the accumulators, where they
  // would distort the next scroll.
  wheel(30, -30);
  call("releaseAll");
  EXPECT_EQ(channel().pointer().wheelX(), 0);
  EXPECT_EQ(channel().pointer().wheelY(), 0);
}

TEST_F(InputPointerTest, AHugeWheelDeltaSendsABoundedNumberOfClicks) {
  // The delta is worth 25 billion clicks plus 15 units. Clicks beyond the limit are dropped and
  // not saved for later, so just the 15 stays behind.
  call("wheel", rt::Map{{"x", 0.5}, {"y", 0.5}, {"dx", 0.0}, {"dy", 1e12 + 15}});
  // Each click is a press and a release, hence half the number of events.
  std::size_t clicks = eventNames().size() / 2;
  EXPECT_EQ(clicks, static_cast<std::size_t>(shell::PointerInjector::kMaxClicksPerCall));
  EXPECT_EQ(channel().pointer().wheelY(), 15);
}

TEST_F(InputPointerTest, ReleaseAllLeavesNoButtonOrKeyDown) {
  call("mouseButton", rt::Map{{"x", 0.5}, {"y", 0.5}, {"button", "left"}, {"down", true}});
  call("mouseButton", rt::Map{{"x", 0.5}, {"y", 0.5}, {"button", "middle"}, {"down", true}});
  call("key", rt::Map{{"code", 0xE1}, {"down", true}});
  // With Shift down the key itself gives "A", so it is held and not typed and released at once;
  // releaseAll then has a letter key to let go.
  call("key", rt::Map{{"code", 0x04}, {"text", "A"}, {"down", true}});
  syncChannel();
  // Makes sure that something is really down, since the checks after releaseAll would otherwise
  // pass without proving anything.
  ASSERT_NE(pointer().mask & (Button1Mask | Button2Mask), 0u);
  ASSERT_TRUE(anyKeyDown());

  ASSERT_TRUE(call("releaseAll").ok());
  syncChannel();
  EXPECT_EQ(pointer().mask & (Button1Mask | Button2Mask | Button3Mask | ShiftMask), 0u);
  EXPECT_FALSE(anyKeyDown());
  EXPECT_THAT(channel().keys().heldKeys(), IsEmpty());

  // The keys are forgotten: their key-ups find nothing to release.
  clearEvents();
  // Had releaseAll kept its record of usage 0x04, this key-up would send a second release.
  call("key", rt::Map{{"code", 0x04}, {"down", false}});
  EXPECT_THAT(eventNames(), IsEmpty());
}

}  // namespace
}  // namespace vx::test
