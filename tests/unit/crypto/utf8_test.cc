// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

using namespace std::string_literals;

TEST(Utf8, AcceptsWellFormedTextAndRejectsEveryMalformedShape) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"nul\0inside"s, true},
      {"\xc3", false},              // cut short
      {"\xe2\x82", false},          // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong "/"
      {"\xed\xa0\x80", false},      // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation byte
      {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::isValid(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, OrdersByUtf16CodeUnitsNotByBytes) {
  const std::string uFFFF = "\xef\xbf\xbf";       // one unit 0xFFFF
  const std::string u10000 = "\xf0\x90\x80\x80";  // units 0xD800 0xDC00
  EXPECT_TRUE(utf8::lessByUtf16(u10000, uFFFF));
  EXPECT_FALSE(utf8::lessByUtf16(uFFFF, u10000));
  EXPECT_TRUE(utf8::lessByUtf16("123456782", "987654324"));
  EXPECT_FALSE(utf8::lessByUtf16("abc", "abc"));
}

TEST(Utf8, LowBytesTakeOneBytePerUtf16Unit) {
  EXPECT_EQ(utf8::lowBytesOfUtf16("ab\xc3\xa9"), "ab\xe9");
  EXPECT_EQ(utf8::lowBytesOfUtf16("\xe2\x82\xac"), "\xac");  // U+20AC
  EXPECT_EQ(utf8::lowBytesOfUtf16("\xff raw"), "\xff raw");  // malformed: bytes as they are
}

}  // namespace
}  // namespace vx
