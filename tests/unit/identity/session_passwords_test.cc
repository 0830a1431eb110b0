// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/session_passwords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/random_source.h"
#include "tests/support/fake_native_identity.h"
#include "tests/support/fake_random_source.h"

namespace vx {
namespace {

TEST(SessionPasswords, AreSixCharactersOfTheWholeAlphabetWithoutLookAlikes) {
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string pw = SessionPasswords::generate(nullptr, RandomSource::secure());
    ASSERT_EQ(pw.size(), 6u);
    for (char c : pw) {
      ASSERT_NE(SessionPasswords::kAlphabet.find(c), std::string_view::npos) << pw;
      seen.insert(c);
    }
    ASSERT_EQ(pw.find_first_of("loIO01"), std::string::npos) << pw;
  }
  // 12000 uniform draws leave no character of the 56 out.
  EXPECT_EQ(seen.size(), 56u);
}

// Bytes below 224, which is 4 * 56, map evenly by remainder. Here 224 and 255 are dropped, 0 gives
// 'a', 55 gives the last character '9', and 1 to 4 give "bcde": eight bytes read for six
// characters.
TEST(SessionPasswords, BiasedDrawsAreThrownAway) {
  // 224 and above would favour the first 32 characters.
  test::FakeRandomSource random({224, 0, 55, 255, 1, 2, 3, 4});
  EXPECT_EQ(SessionPasswords::generate(nullptr, random), "a9bcde");
  EXPECT_EQ(random.consumed(), 8u);
}

TEST(SessionPasswords, NativeGeneratorIsUsedWhenItMakesOne) {
  test::FakeNativeIdentity native;
  test::FakeRandomSource unused({});
  native.password = "Zz9Yy8";
  EXPECT_EQ(SessionPasswords::generate(&native, unused), "Zz9Yy8");

  test::FakeRandomSource random({0, 1, 2, 3, 4, 5});
  // An empty password counts as none, just like nullopt below.
  native.password = "";
  EXPECT_EQ(SessionPasswords::generate(&native, random), "abcdef");
  native.password.reset();
  test::FakeRandomSource random2({5, 4, 3, 2, 1, 0});
  EXPECT_EQ(SessionPasswords::generate(&native, random2), "fedcba");
}

}  // namespace
}  // namespace vx
