// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/services/session/initials.h"

namespace vx {
namespace {

TEST(SessionInitialsTest, TakesTheFirstCharactersOfTheFirstTwoWords) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"north office", "NO"},      {"x", "X"},           {"", "?"}, {"   \t ", "?"}, {"  ada  lovelace byron ", "AL"},
      {"front-desk, annex", "FA"}, {"émile zola", "ÉZ"},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionInitials(c.name), c.expected) << "name: '" << c.name << "'";
}

}  // namespace
}  // namespace vx
