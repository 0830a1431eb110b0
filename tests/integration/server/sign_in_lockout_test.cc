// SPDX-License-Identifier: GPL-3.0-or-later
// Wrong passwords sent to the real server from one address lock out that
// address, not the account: its owner signs in from another address (the
// loopback network gives each test client an address of its own).
#include <gtest/gtest.h>

#include "base/json.h"
#include "tests/integration/server/raw_connection.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

int signIn(int port, const std::string& from, const std::string& password) {
  const Json body{{"email", "ann@example.org"}, {"password", password}};
  return RawConnection(from, port).post("/v1/auth/login", body.dump());
}

TEST(SignInLockout, AnAttackerLocksOutItsOwnAddressOnly) {
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--auth-failures=5"}));
  const int port = portOf(server.baseUrl());
  const Json account{{"email", "ann@example.org"}, {"password", "correct horse"}, {"locale", "en"}};
  ASSERT_EQ(RawConnection("127.0.0.1", port).post("/v1/auth/register", account.dump()), 200);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(port, "127.0.0.2", "wrong horse"), 401) << i;
  EXPECT_EQ(signIn(port, "127.0.0.2", "correct horse"), 429);
  EXPECT_EQ(signIn(port, "127.0.0.3", "correct horse"), 200);
}

}  // namespace
}  // namespace vx::test
