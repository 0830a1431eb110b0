// SPDX-License-Identifier: GPL-3.0-or-later
// Time-limited TURN credentials against a real coturn started by the test
// with the shared secret (use-auth-secret): what the server hands a device in
// "registered" lets that device allocate a relay and move data through it;
// an expired credential, one signed with another secret and one whose user
// names another device are refused by the relay.
#include <gtest/gtest.h>

#include "server/ice_servers.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/coturn_process.h"
#include "tests/support/pg_cluster.h"

namespace vx::test {
namespace {

constexpr const char* kSecret = "north wind over the relay";

TEST(TurnCredentials, CoturnAcceptsWhatTheServerHandsOutAndRefusesTheRest) {
  TempDir dir;
  const int turnPort = freeLoopbackPort();
  CoturnProcess coturn;
  ASSERT_TRUE(coturn.start("127.0.0.1", turnPort, kSecret, dir.path()))
      << "coturn (scripts/install-deps installs it): "
      << (coturn.lines().empty() ? "no output" : coturn.lines().back());

  server::ServerConfig config;
  config.iceServers.push_back({"turn:127.0.0.1:" + std::to_string(turnPort) + "?transport=udp", "", ""});
  config.turnSecret = kSecret;
  config.turnCredentialTtl = std::chrono::seconds(600);
  InProcessServer server(config);
  Device d;
  d.join(server.url());
  const Json turn = d.registered["ice"]["iceServers"][0];
  const std::string user = turn["username"];
  const std::string password = turn["credential"];
  ASSERT_EQ(user.substr(user.find(':') + 1), d.vxId);

  const std::string ok = turnRun("127.0.0.1", turnPort, user, password);
  EXPECT_TRUE(turnRelayed(ok)) << ok;

  const std::int64_t now = g_get_real_time() / 1'000'000;
  const std::string expiredUser = std::to_string(now - 60) + ":" + d.vxId;
  struct Case {
    const char* what;
    std::string user;
    std::string password;
  } refused[] = {
      {"expired", expiredUser, server::IceServers::credentialFor(kSecret, expiredUser)},
      {"another secret", user, server::IceServers::credentialFor("guessed", user)},
      {"another device's name", user.substr(0, user.find(':') + 1) + "987654321", password},
  };
  for (const auto& c : refused) {
    const std::string out = turnRun("127.0.0.1", turnPort, c.user, c.password);
    EXPECT_TRUE(turnRefused(out)) << c.what << "\n" << out;
  }
  coturn.stop();
}

}  // namespace
}  // namespace vx::test
