// SPDX-License-Identifier: GPL-3.0-or-later
// Two-factor codes: the RFC 6238 reference values (SHA-1 key
// "12345678901234567890"; the six-digit code is the last six digits of the
// eight-digit reference), the one-step drift window, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "server/accounts/totp.h"

namespace vx::server {
namespace {

// Base32 of the ASCII text "12345678901234567890".
constexpr const char* kRfcSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

TEST(Totp, CodesMatchTheRfc6238ReferenceValues) {
  struct Case {
    std::int64_t time;
    const char* code;
  };
  const Case cases[] = {
      {59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
      {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Totp::codeAt(kRfcSecret, c.time), c.code) << c.time;
    EXPECT_EQ(Totp::matchStep(kRfcSecret, c.code, c.time), c.time / 30) << c.time;
  }
}

TEST(Totp, AcceptsOneStepOfDriftEitherSideAndNamesTheStepThatMatched) {
  const std::int64_t now = 1111111111;  // step 37037037
  const std::int64_t step = now / 30;
  struct Case {
    std::int64_t codeTime;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {now - 60, std::nullopt}, {now - 30, step - 1}, {now, step}, {now + 30, step + 1}, {now + 60, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string code = Totp::codeAt(kRfcSecret, c.codeTime);
    EXPECT_EQ(Totp::matchStep(kRfcSecret, code, now), c.expected) << "code of " << c.codeTime;
  }
}

TEST(Totp, RefusesMalformedCodesAndSecrets) {
  const std::int64_t now = 59;
  for (const char* code : {"", "28708", "2870820", "28708a", " 287082", "287082 ", "２８７０８２"}) {
    EXPECT_EQ(Totp::matchStep(kRfcSecret, code, now), std::nullopt) << code;
  }
  EXPECT_EQ(Totp::matchStep("not base32!", "287082", now), std::nullopt);
  EXPECT_EQ(Totp::matchStep("", "287082", now), std::nullopt);
}

TEST(Totp, GeneratedSecretsAreDistinct160BitBase32) {
  const std::string a = Totp::generateSecret();
  const std::string b = Totp::generateSecret();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos) << a;
  // A code made from the new secret verifies against it.
  EXPECT_EQ(Totp::matchStep(a, Totp::codeAt(a, 1000), 1000), 1000 / 30);
}

TEST(Totp, OtpauthUrlNamesTheIssuerAndEncodesTheEmail) {
  EXPECT_EQ(Totp::otpauthUrl("ann+work@example.org", "ABC"),
            "otpauth://totp/Vexel:ann%2Bwork@example.org?secret=ABC&issuer=Vexel");
}

}  // namespace
}  // namespace vx::server
