// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json_write.h"

namespace vx {
namespace {

// Parses without the limits of parseJson, so the reader tests depend on the readers alone.
Json parse(const char* text) { return Json::parse(text); }

TEST(JsonRead, ParsingRefusesTextNestedDeeperOrWiderThanTheLimits) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Builds n zeros: array(3) is [0,0,0]. The separator goes before each element except the first.
  auto array = [](std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += i ? ",0" : "0";
    return s + "]";
  };
  auto object = [](std::size_t n) {
    std::string s = "{";
    // Each key is its own index, so the keys are distinct and the object really has n members.
    for (std::size_t i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\":null";
    return s + "}";
  };
  // Default limits are read from the type, so the boundary cases move along when a default
  // changes.
  const JsonLimits limits;
  struct Case {
    std::string what;
    std::string text;
    bool accepted;
  };
  // Pairs of cases sit exactly at a limit and one past it, which catches an off-by-one in either
  // direction. The nested text of 32768 brackets each way is small in bytes, so depth has to be
  // checked on its own. The wide array inside an object shows that limits also apply below the top
  // level.
  const Case cases[] = {
      {"nesting at the limit", nested(limits.maxDepth), true},
      {"one level deeper", nested(limits.maxDepth + 1), false},
      {"64 KiB of nested arrays", nested(32768), false},
      {"objects nested too deeply",
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "{\"a\":";
         return s + "0" + std::string(40, '}');
       }(),
       false},
      {"array at the limit", array(limits.maxArrayElements), true},
      {"array one element longer", array(limits.maxArrayElements + 1), false},
      {"object at the limit", object(limits.maxObjectMembers), true},
      {"object one member more", object(limits.maxObjectMembers + 1), false},
      {"wide array inside an object", "{\"a\":" + array(limits.maxArrayElements + 1) + "}", false},
      {"scalar", "42", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(parseJson(c.text));
    } else {
      EXPECT_THROW(parseJson(c.text), JsonLimitError);
    }
  }
  // A caller may allow more.
  EXPECT_NO_THROW(parseJson(array(limits.maxArrayElements + 1), JsonLimits{32, 1024, 100000}));
}

TEST(JsonRead, AbsentAndNullKeysGiveTheDefault) {
  for (const char* text : {R"({})", R"({"k": null})"}) {
    SCOPED_TRACE(text);
    const Json obj = parse(text);
    EXPECT_EQ(readString(obj, "k", "def"), "def");
    EXPECT_EQ(readOptionalString(obj, "k"), std::nullopt);
    EXPECT_EQ(readIdText(obj, "k", "id"), "id");
    EXPECT_EQ(readInt(obj, "k", 7), 7);
    EXPECT_EQ(readOptionalInt(obj, "k"), std::nullopt);
    // Asked with both defaults, so a reader that returned a fixed value would fail one of the two.
    EXPECT_TRUE(readBool(obj, "k", true));
    EXPECT_FALSE(readBool(obj, "k", false));
    EXPECT_EQ(readDouble(obj, "k", 2.5), 2.5);
    EXPECT_TRUE(readStringList(obj, "k").empty());
    EXPECT_EQ(readObject(obj, "k"), nullptr);
    EXPECT_EQ(readArray(obj, "k"), nullptr);
  }
}

TEST(JsonRead, WrongTypesThrowDecodeError) {
  struct Case {
    const char* json;
    void (*read)(const Json&);
  };
  // Nothing is converted between types here: "1" is no integer, 1 is no boolean, and "true" is no
  // boolean either. Lists take scalars but refuse a nested array or object. The lambdas capture
  // nothing, so they fit the plain function pointer in Case.
  const Case cases[] = {
      {R"({"k": 1})", [](const Json& o) { readString(o, "k"); }},
      {R"({"k": true})", [](const Json& o) { readString(o, "k"); }},
      {R"({"k": [1]})", [](const Json& o) { readOptionalString(o, "k"); }},
      {R"({"k": {}})", [](const Json& o) { readIdText(o, "k"); }},
      {R"({"k": []})", [](const Json& o) { readIdText(o, "k"); }},
      {R"({"k": "1"})", [](const Json& o) { readInt(o, "k"); }},
      {R"({"k": true})", [](const Json& o) { readInt(o, "k"); }},
      {R"({"k": 1})", [](const Json& o) { readBool(o, "k"); }},
      {R"({"k": "true"})", [](const Json& o) { readBool(o, "k"); }},
      {R"({"k": "1.5"})", [](const Json& o) { readDouble(o, "k"); }},
      {R"({"k": "a"})", [](const Json& o) { readStringList(o, "k"); }},
      {R"({"k": [1, [2]]})", [](const Json& o) { readStringList(o, "k"); }},
      {R"({"k": [{"a": 1}]})", [](const Json& o) { readStringList(o, "k"); }},
      {R"({"k": []})", [](const Json& o) { readObject(o, "k"); }},
      {R"({"k": {}})", [](const Json& o) { readArray(o, "k"); }},
      // The container itself must be an object.
      {R"([1, 2])", [](const Json& o) { readString(o, "k"); }},
      {R"("text")", [](const Json& o) { readInt(o, "k"); }},
      {R"(null)", [](const Json& o) { readBool(o, "k"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_THROW(c.read(parse(c.json)), JsonDecodeError);
  }
}

TEST(JsonRead, DecodeErrorNamesTheKey) {
  // The message has to be inspected, so the exception is caught by hand. FAIL covers the path
  // where nothing is thrown.
  try {
    readString(parse(R"({"theme_mode": 3})"), "theme_mode");
    FAIL() << "no error";
  } catch (const JsonDecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("\"theme_mode\""), std::string::npos) << e.what();
  }
}

TEST(JsonRead, IdentifiersAcceptAnyScalarAsText) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Whole reals lose their fraction, so 42.0 and 42 name the same id. The largest unsigned 64-bit
  // number keeps its digits, which it would not if it passed through a signed integer or a double.
  const Case cases[] = {
      {R"({"id": "abc"})", "abc"}, {R"({"id": 42})", "42"},
      {R"({"id": -7})", "-7"},     {R"({"id": 18446744073709551615})", "18446744073709551615"},
      {R"({"id": 42.0})", "42"},   {R"({"id": -3.0})", "-3"},
      {R"({"id": 1.5})", "1.5"},   {R"({"id": 1e300})", "1e+300"},
      {R"({"id": true})", "true"}, {R"({"id": false})", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(readIdText(parse(c.json), "id"), c.text);
  }
}

TEST(JsonRead, StringListsConvertScalarsAndSkipNulls) {
  const Json obj = parse(R"({"l": [123, "456", true, 1.5, null, 7.0, ""]})");
  // Seven elements give six strings: null is dropped, while the empty string is kept.
  EXPECT_EQ(readStringList(obj, "l"), (std::vector<std::string>{"123", "456", "true", "1.5", "7", ""}));
}

TEST(JsonRead, IntegersAcceptRealsTruncatedTowardZero) {
  struct Case {
    const char* json;
    std::int64_t value;
  };
  // The int64 maximum must be read as an integer, since a double would round it up to 2^63. The
  // last case is a real equal to -2^63, the lowest value that still fits.
  const Case cases[] = {
      {R"({"n": 5})", 5},
      {R"({"n": -5})", -5},
      {R"({"n": 5.9})", 5},
      {R"({"n": -5.9})", -5},
      {R"({"n": 0.999})", 0},
      {R"({"n": -0.5})", 0},
      {R"({"n": 9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
      {R"({"n": -9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
      {R"({"n": 1e18})", 1000000000000000000LL},
      {R"({"n": -9.2233720368547758e18})", std::numeric_limits<std::int64_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(readInt(parse(c.json), "n"), c.value);
  }
}

TEST(JsonRead, IntegersOutOfRangeAreDecodeErrors) {
  // A plain cast of the first value would wrap to a negative number, and converting a real outside
  // the int64 range is undefined in C++. Both therefore have to be refused before the conversion.
  const char* cases[] = {
      R"({"n": 9223372036854775808})",      // one past int64 max, as unsigned
      R"({"n": 18446744073709551615})",     // uint64 max
      R"({"n": 99999999999999999999999})",  // beyond uint64: parsed as a real
      R"({"n": 9.3e18})",
      R"({"n": -9.3e18})",
      R"({"n": 1e308})",
      R"({"n": -1e308})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(readInt(parse(text), "n"), JsonDecodeError);
  }
  // Values built in code can hold what JSON text cannot.
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    Json obj = {{"n", d}};
    EXPECT_THROW(readInt(obj, "n"), JsonDecodeError);
  }
}

TEST(JsonRead, RealsAndBooleansRead) {
  const Json obj = parse(R"({"a": 1.25, "b": 3, "c": true, "d": false})");
  EXPECT_EQ(readDouble(obj, "a"), 1.25);
  EXPECT_EQ(readDouble(obj, "b"), 3.0);
  EXPECT_TRUE(readBool(obj, "c", false));
  EXPECT_FALSE(readBool(obj, "d", true));
}

TEST(JsonRead, NestedObjectsAndArraysAreReturnedInPlace) {
  // The readers below return pointers that nobody frees, so the object is kept in a named variable
  // that outlives them.
  const Json obj = parse(R"({"o": {"x": 1}, "a": [1, 2]})");
  ASSERT_NE(readObject(obj, "o"), nullptr);
  EXPECT_EQ(readInt(*readObject(obj, "o"), "x"), 1);
  ASSERT_NE(readArray(obj, "a"), nullptr);
  EXPECT_EQ(readArray(obj, "a")->size(), 2u);
  EXPECT_THROW(requireObject(parse("[]"), "settings"), JsonDecodeError);
  EXPECT_NO_THROW(requireObject(parse("{}"), "settings"));
}

TEST(JsonWrite, InvalidUtf8IsReplacedNotThrown) {
  // C3 opens a two-byte sequence that FF cannot continue, and FF is never valid in UTF-8. Each of
  // the two bytes becomes its own replacement character, EF BF BD.
  const std::string bad = std::string("caf\xC3", 4) + "\xFF" + "x";
  Json obj = {{"name", bad}};
  EXPECT_THROW(obj.dump(), Json::type_error);  // what the writer does unaided
  const std::string text = dumpJson(obj);
  EXPECT_EQ(Json::parse(text)["name"], "caf\xEF\xBF\xBD\xEF\xBF\xBDx");
  EXPECT_EQ(validUtf8(bad), "caf\xEF\xBF\xBD\xEF\xBF\xBDx");
}

TEST(JsonWrite, ValidTextAndEmbeddedNulSurviveUnchanged) {
  // The length is given explicitly because a constructor taking only the pointer would stop at the
  // NUL after "a".
  const std::string withNul("a\0b\xC3\xA9", 5);
  EXPECT_EQ(validUtf8(withNul), withNul);
  EXPECT_EQ(validUtf8("\xE2\x82\xAC ok"), "\xE2\x82\xAC ok");
  EXPECT_EQ(validUtf8(""), "");
  // Repair must not stop at the NUL: the bad byte behind it is still replaced, turning two bytes
  // into four.
  const std::string badAfterNul("\0\xFF", 2);
  EXPECT_EQ(validUtf8(badAfterNul), std::string("\0\xEF\xBF\xBD", 4));
  Json obj = {{"s", withNul}};
  EXPECT_EQ(Json::parse(dumpJson(obj))["s"].get<std::string>(), withNul);
}

}  // namespace
}  // namespace vx
