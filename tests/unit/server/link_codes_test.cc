// SPDX-License-Identifier: GPL-3.0-or-later
// One-time link codes: a code links its device once, within its lifetime,
// and a device holds only a few live codes.
#include "server/link_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace vx::server {
namespace {

TEST(LinkCodes, ACodeNamesItsDeviceOnceAndOnlyWithinItsLifetime) {
  LinkCodes codes;
  const std::string a = codes.issue("111111118", 1000);
  const std::string b = codes.issue("111111118", 1000);
  EXPECT_NE(a, b);
  EXPECT_GE(a.size(), 43u) << "as hard to guess as a device token";
  EXPECT_EQ(codes.redeem(a, 2000), "111111118");
  EXPECT_EQ(codes.redeem(a, 2000), std::nullopt) << "used up";
  EXPECT_EQ(codes.redeem("not a code", 2000), std::nullopt);
  EXPECT_EQ(codes.redeem(b, 1000 + LinkCodes::kLifetimeMillis), std::nullopt) << "expired";
  EXPECT_EQ(codes.size(), 0u);
}

TEST(LinkCodes, ADeviceHoldsAFewLiveCodesTheOldestMakingRoom) {
  LinkCodes codes;
  std::vector<std::string> issued;
  for (std::size_t i = 0; i < LinkCodes::kPerDevice + 2; ++i) issued.push_back(codes.issue("111111118", 1000 + i));
  codes.issue("222222226", 1000);
  EXPECT_EQ(codes.size(), LinkCodes::kPerDevice + 1);
  EXPECT_EQ(codes.redeem(issued[0], 2000), std::nullopt);
  EXPECT_EQ(codes.redeem(issued[1], 2000), std::nullopt);
  EXPECT_EQ(codes.redeem(issued.back(), 2000), "111111118");
  // Expired codes go when the next is issued.
  codes.issue("333333334", 1000 + LinkCodes::kLifetimeMillis + 10);
  EXPECT_EQ(codes.size(), 1u);
}

}  // namespace
}  // namespace vx::server
