// SPDX-License-Identifier: GPL-3.0-or-later
// Malformed calls against the real X server: wrong argument types, missing
// keys, non-finite and huge numbers. Each one answers as a well-formed call
// with the defaults would, and nothing crashes.
#include "tests/unit/shell/x11_test_client.h"

#include <cmath>
#include <limits>

namespace vx::test {
namespace {

// Sends malformed arguments through the channel and looks at what they did to the X server. The
// first test compares the pointer position after each bad mouseMove with an exact pixel. The
// second runs a list of methods with each garbage value, then checks the state left behind: finite
// wheel accumulators and no key down.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class InputBadArgsTest : public X11ChannelTest {};

// The expected pixel is the monitor's origin plus the rounded fraction of its size less one. For x
// = -0.5 that is 960 + round(959 * -0.5) = 960 - 480 = 480, which lies on the left monitor.
struct PointerCase {
  const char* what;
  rt::Value args;
  int expectX, expectY;  // on the RIGHT monitor, 960..1919 x 0..1079
};

TEST_F(InputBadArgsTest, MalformedCoordinatesReadAsTheirDefaults) {
  defineTwoMonitors();
  // On the right monitor a coordinate that defaults to 0 lands at x = 960, which tells it apart
  // from the corner of the whole screen.
  call("selectScreen", rt::Map{{"index", 1}});
  const PointerCase cases[] = {
      {"not a map", rt::List{0.5, 0.5}, 960, 0},
      {"null", rt::Value(), 960, 0},
      {"missing y", rt::Map{{"x", 1.0}}, 1919, 0},
      {"strings", rt::Map{{"x", "1"}, {"y", "1"}}, 960, 0},
      {"bools", rt::Map{{"x", true}, {"y", true}}, 960, 0},
      {"NaN", rt::Map{{"x", kNaN}, {"y", 1.0}}, 960, 1079},
      {"infinities", rt::Map{{"x", kInf}, {"y", -kInf}}, 960, 0},
      // Not clamped to the monitor; the X server keeps the pointer on screen.
      {"huge", rt::Map{{"x", 1e300}, {"y", 1e300}}, 1919, 1079},
      {"huge negative", rt::Map{{"x", -1e300}, {"y", -1e300}}, 0, 0},
      {"beyond the monitor", rt::Map{{"x", -0.5}, {"y", 0.5}}, 480, 540},
      {"64-bit integers", rt::Map{{"x", std::int64_t{INT64_MAX}}, {"y", std::int64_t{INT64_MIN}}}, 1919, 0},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this move, a call that did nothing would pass whenever two rows in a row expect the
    // same pixel, as the first two do.
    call("mouseMove", rt::Map{{"x", 0.5}, {"y", 0.5}});  // somewhere else first
    rt::MethodResult r = call("mouseMove", c.args);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.value.isNull());
    // X requests are buffered and handled asynchronously, so the position is read only after the
    // channel's requests have been processed.
    syncChannel();
    EXPECT_EQ(pointer().x, c.expectX);
    EXPECT_EQ(pointer().y, c.expectY);
  }
}

struct CallCase {
  const char* method;
  rt::Value args;
};

TEST_F(InputBadArgsTest, EveryMethodSurvivesMalformedArguments) {
  // The first five values are no maps. The two maps use real argument names, so their values get
  // past the map check: first wrong types and non-finite numbers, then finite extremes. The bytes
  // c3 28 are invalid UTF-8, a lead byte without its continuation.
  const rt::Value garbage[] = {
      rt::Value(),
      rt::Value(7),
      rt::Value("x"),
      rt::Value(rt::Bytes{0xff}),
      rt::Value(rt::List{rt::Value()}),
      rt::Map{{"x", kNaN},
              {"y", kInf},
              {"dx", kNaN},
              {"dy", -kInf},
              {"code", kNaN},
              {"index", kNaN},
              {"since", kNaN},
              {"text", "\xc3\x28"},
              {"mods", "ctrl"},
              {"down", "true"},
              {"name", 5},
              {"button", rt::List{}}},
      rt::Map{{"x", 1e308},
              {"y", -1e308},
              {"dx", 1e308},
              {"dy", -1e308},
              {"code", 1e308},
              {"index", -1e308},
              {"since", 1e308},
              {"text", std::string(1000, 'a')},
              {"mods", rt::List{1, 2.5, rt::Map{}}},
              {"down", true},
              {"name", "reboot\nrm -rf /"}},
  };
  const char* const methods[] = {"listScreens", "selectScreen",     "mouseMove",  "mouseButton", "wheel",
                                 "key",         "keyCombo",         "releaseAll", "screenshot",  "cursorImage",
                                 "permissions", "setPrivacyScreen", "blockInput"};
  for (const rt::Value& args : garbage) {
    for (const char* m : methods) {
      SCOPED_TRACE(m);
      EXPECT_TRUE(call(m, args).ok());
    }
    EXPECT_EQ(call("noSuchMethod", args).kind, rt::MethodResult::Kind::NotImplemented);
  }
  // The wheel accumulators never took a non-finite value.
  EXPECT_TRUE(std::isfinite(channel().pointer().wheelX()));
  EXPECT_TRUE(std::isfinite(channel().pointer().wheelY()));
  // The list of methods contains releaseAll too, but others run after it, so the key check gets a
  // release of its own.
  call("releaseAll");
  syncChannel();
  EXPECT_FALSE(anyKeyDown());
}

}  // namespace
}  // namespace vx::test
