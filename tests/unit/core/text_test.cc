// SPDX-License-Identifier: GPL-3.0-or-later
// The shared text helpers: hexadecimal digits, white-space trimming and the
// text of a carried failure.
#include "base/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vx {
namespace {

// Table tests for digit decoding, trimming and error text. The two loops print the input of a
// failing row, since the expectation alone would not tell which row it was.
TEST(TextTest, HexDigitValueReadsBothCasesAndRejectsTheRest) {
  struct Case {
    char c;
    int value;
  };
  // The refused characters include the direct neighbours of the accepted ranges: '/' and ':'
  // around the digits, '@' and '`' before the letters, 'G' and 'g' after F and f. '\xff' is
  // negative where char is signed.
  for (const Case& k : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'f', 15}, Case{'A', 10}, Case{'F', 15},
                        Case{'g', -1}, Case{'G', -1}, Case{'/', -1}, Case{':', -1}, Case{'@', -1}, Case{'`', -1},
                        Case{' ', -1}, Case{'\0', -1}, Case{'\xff', -1}}) {
    EXPECT_EQ(text::hexDigitValue(k.c), k.value) << "char " << int(static_cast<unsigned char>(k.c));
  }
}

TEST(TextTest, TrimSpaceRemovesOnlyOuterWhiteSpace) {
  struct Case {
    std::string_view in;
    std::string out;
  };
  // NUL is not white space, and the explicit length of 2 keeps the view from ending at it.
  for (const Case& k : {Case{"", ""}, Case{" \t\r\n\v\f", ""}, Case{"x", "x"}, Case{"  a b  ", "a b"},
                        Case{"\tkey = value\r", "key = value"}, Case{"\xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},
                        Case{std::string_view("\0a", 2), std::string("\0a", 2)}}) {
    EXPECT_EQ(text::trimSpace(k.in), k.out) << "input \"" << k.in << "\"";
  }
}

TEST(TextTest, ErrorTextNamesTheFailure) {
  EXPECT_EQ(text::errorText(std::make_exception_ptr(std::runtime_error("disk full"))), "disk full");
  // An int has no what(), so a fixed text stands in.
  EXPECT_EQ(text::errorText(std::make_exception_ptr(42)), "unknown error");
}

}  // namespace
}  // namespace vx
