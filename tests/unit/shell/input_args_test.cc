// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a call's arguments: only from a map, defaults for missing keys and
// other types, numbers as doubles, integers truncated toward zero, and no
// undefined conversion for NaN, infinities or huge values.
#include "shell/input_args.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace vx::shell {
namespace {

// Checks how InputArgs reads loosely typed call arguments. Each test builds an rt::Value, wraps it
// in an InputArgs and reads fields by key, so a wrong type shows up as the default of the reader
// that was asked and not as an error. The numeric table runs one value through three readers, and
// the other tests cover non-map arguments, strings, flags and lists.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One value and what the three numeric readers make of it. 4294967296.0 is 2^32: integer keeps it,
// while integer32 stops at INT32_MAX instead of wrapping to 0.
struct NumberCase {
  const char* what;
  rt::Value value;
  double number;
  std::int64_t integer;
  std::int32_t integer32;
};

TEST(InputArgs, NumbersAndIntegers) {
  const NumberCase cases[] = {
      {"double", 0.75, 0.75, 0, 0},
      {"integer", 42, 42, 42, 42},
      {"negative double truncates toward zero", -2.7, -2.7, -2, -2},
      {"positive double truncates toward zero", 2.7, 2.7, 2, 2},
      {"string", "5", 0, 0, 0},
      {"bool", true, 0, 0, 0},
      {"null", rt::Value(), 0, 0, 0},
      {"list", rt::List{1}, 0, 0, 0},
      {"NaN", kNaN, 0, 0, 0},
      {"infinity", kInf, 0, 0, 0},
      {"minus infinity", -kInf, 0, 0, 0},
      {"huge", 1e300, 1e300, INT64_MAX, INT32_MAX},
      {"huge negative", -1e300, -1e300, INT64_MIN, INT32_MIN},
      {"beyond int32", 4294967296.0, 4294967296.0, 4294967296LL, INT32_MAX},
      {"int64 extremes", std::int64_t{INT64_MIN}, -9223372036854775808.0, INT64_MIN, INT32_MIN},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Value args = rt::Map{{"v", c.value}};
    InputArgs a(args);
    // Exact comparison works for the NaN row because NaN must read as 0; a NaN that came through
    // would equal nothing, not even itself.
    EXPECT_EQ(a.number("v"), c.number);
    EXPECT_EQ(a.integer("v"), c.integer);
    EXPECT_EQ(a.integer32("v"), c.integer32);
    EXPECT_EQ(a.number("missing"), 0);
  }
}

TEST(InputArgs, ArgumentsThatAreNotAMapGiveEveryDefault) {
  // The list holds a map whose "down" is true: the reader must not look inside the list, so the
  // flag below stays false.
  for (const rt::Value& args : {rt::Value(), rt::Value("x"), rt::Value(rt::List{rt::Map{{"down", true}}}), rt::Value(3),
                                rt::Value(rt::Bytes{1, 2})}) {
    InputArgs a(args);
    EXPECT_EQ(a.number("x"), 0);
    EXPECT_EQ(a.integer("code"), 0);
    EXPECT_EQ(a.string("text"), "");
    EXPECT_FALSE(a.flag("down"));
    EXPECT_TRUE(a.strings("mods").empty());
  }
}

TEST(InputArgs, StringsFlagsAndLists) {
  rt::Value args = rt::Map{{"text", "é"},      {"num", 1},    {"down", true},
                           {"up", 1},          {"no", false}, {"mods", rt::List{"ctrl", 7, rt::Value(), "meta"}},
                           {"notList", "ctrl"}};
  InputArgs a(args);
  EXPECT_EQ(a.string("text"), "é");
  EXPECT_EQ(a.string("num"), "");
  EXPECT_TRUE(a.flag("down"));
  EXPECT_FALSE(a.flag("up"));  // must be a bool
  EXPECT_FALSE(a.flag("no"));
  EXPECT_THAT(a.strings("mods"), ::testing::ElementsAre("ctrl", "meta"));
  // A lone string is not promoted to a list of one element.
  EXPECT_TRUE(a.strings("notList").empty());
}

}  // namespace
}  // namespace vx::shell
