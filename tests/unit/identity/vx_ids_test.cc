// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/vx_ids.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/fake_native_identity.h"
#include "tests/support/fake_random_source.h"

namespace vx {
namespace {

TEST(VxIds, NormalizeKeepsOnlyAsciiDigits) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"123 456 782", "123456782"},
      {"123-456-782", "123456782"},
      {" 12-34 5 ", "12345"},
      {"ID: a1b2c3", "123"},
      {"", ""},
      {"abc", ""},
      // Digits of other scripts are not device-ID digits.
      {"\xd9\xa1\xd9\xa2 12", "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(VxIds::normalize(c.in), c.out) << c.in;
}

// Input is normalised before grouping, so "12-34 5" becomes "12345" and then "123 45". A full last
// group gets no trailing space.
TEST(VxIds, FormatGroupsDigitsInThreesFromTheLeft) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"123456782", "123 456 782"}, {"12-34 5", "123 45"}, {"", ""}, {"1", "1"}, {"1234", "123 4"},
      {"123 456", "123 456"},       {"x-y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VxIds::format(c.in), c.out) << c.in;
}

// Worked for 12345678: doubling every second digit from the right and summing the digits gives
// 7+7+3+5+8+3+4+1 = 38, and 2 more reach 40. Exactly eight digits are required; anything else
// throws.
TEST(VxIds, CheckDigitFollowsTheLuhnScheme) {
  struct Case {
    const char* digits;
    int check;
  };
  const Case cases[] = {{"12345678", 2}, {"00000000", 0}, {"99999999", 8},
                        {"10000000", 9}, {"87654321", 6}, {"98765432", 4}};
  for (const auto& c : cases) EXPECT_EQ(VxIds::checkDigit(c.digits), c.check) << c.digits;
  EXPECT_THROW(VxIds::checkDigit("1234567"), std::invalid_argument);
  EXPECT_THROW(VxIds::checkDigit("1234567a"), std::invalid_argument);
}

TEST(VxIds, IsValidNeedsNineDigitsANonZeroLeadAndTheCheckDigit) {
  struct Case {
    const char* id;
    bool valid;
  };
  // 023456783 carries the right check digit for 02345678, so only its leading zero can make it
  // fail.
  const Case cases[] = {
      {"123456782", true},  {"123 456 782", true}, {"123-456-782", true}, {" 987 654 324 ", true},
      {"123456783", false}, {"023456783", false},  {"12345678", false},   {"1234567820", false},
      {"", false},          {"abcdefghi", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VxIds::isValid(c.id, nullptr), c.valid) << c.id;
}

TEST(VxIds, NativeValidatorDecidesForWellShapedIdsOnly) {
  test::FakeNativeIdentity native;
  // Both answers contradict the Luhn rule, which accepts 123456782 and refuses 123456783, so the
  // results can only come from the native validator.
  native.validAnswer = false;
  EXPECT_FALSE(VxIds::isValid("123 456 782", &native));
  native.validAnswer = true;
  EXPECT_TRUE(VxIds::isValid("123-456-783", &native));
  // The validator sees the bare digits, and never a malformed ID.
  EXPECT_FALSE(VxIds::isValid("023456783", &native));
  EXPECT_FALSE(VxIds::isValid("12345", &native));
  EXPECT_EQ(native.validated, (std::vector<std::string>{"123456782", "123456783"}));
  // A library without a validator leaves the built-in rule in force.
  native.validAnswer.reset();
  EXPECT_TRUE(VxIds::isValid("123456782", &native));
  EXPECT_FALSE(VxIds::isValid("123456783", &native));
}

TEST(VxIds, GeneratedIdsAreAlwaysValidAndNeverStartWithZero) {
  bool sawEveryLead[10] = {};
  for (int i = 0; i < 2000; ++i) {
    const std::string id = VxIds::generate();
    ASSERT_EQ(id.size(), 9u);
    ASSERT_NE(id[0], '0') << id;
    ASSERT_TRUE(VxIds::isValid(id, nullptr)) << id;
    sawEveryLead[id[0] - '0'] = true;
  }
  // Index 0 is left out because no ID may start with zero.
  for (int d = 1; d <= 9; ++d) EXPECT_TRUE(sawEveryLead[d]) << "lead digit " << d << " never drawn";
}

TEST(VxIds, GenerationThrowsAwayBiasedDraws) {
  // 252..255 would favour the low lead digits and 250..255 the low digits:
  // those draws are discarded and drawn again.
  test::FakeRandomSource random({255, 252, 3, 250, 0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(VxIds::generate(random), "40123456" + std::to_string(VxIds::checkDigit("40123456")));
  EXPECT_EQ(random.consumed(), 11u);
}

}  // namespace
}  // namespace vx
