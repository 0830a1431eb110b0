// Time-limited TURN credentials against a real coturn started by the test
// with the shared secret (use-auth-secret): what the server hands a device in
// "registered" lets that device allocate a relay and move data through it;
// an expired credential, one signed with another secret and one whose user
// names another device are refused by the relay.
#include <gtest/gtest.h>

#include "server/ice_servers.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_cluster.h"

namespace vx::test {
namespace {

constexpr const char* kSecret = "north wind over the relay";

// What turnutils_uclient printed for one client-to-client run through the
// relay at port with these credentials.
std::string relayRun(int port, const std::string& user, const std::string& password) {
  const std::string portText = std::to_string(port);
  const char* argv[] = {"timeout", "30", "turnutils_uclient", "-u", user.c_str(), "-w", password.c_str(), "-n", "1",
                        "-m", "1", "-y", "-p", portText.c_str(), "127.0.0.1", nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
               nullptr, nullptr);
  std::string text = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  return text;
}

// The client's last tally says data came back through the relay.
bool relayed(const std::string& output) {
  const auto at = output.rfind("tot_recv_bytes ~ ");
  return output.find("Cannot complete Allocation") == std::string::npos && at != std::string::npos &&
         std::atol(output.c_str() + at + 17) > 0;
}

TEST(TurnCredentials, CoturnAcceptsWhatTheServerHandsOutAndRefusesTheRest) {
  TempDir dir;
  const int turnPort = freeLoopbackPort();
  ChildProcess coturn;
  ASSERT_TRUE(coturn.start({"/usr/bin/turnserver", "-n", "--listening-ip=127.0.0.1",
                            "--listening-port=" + std::to_string(turnPort), "--relay-ip=127.0.0.1",
                            "--use-auth-secret", std::string("--static-auth-secret=") + kSecret, "--realm=vexel.test",
                            "--no-tls", "--no-dtls", "--no-cli", "--allow-loopback-peers", "--fingerprint",
                            "--min-port=49152", "--max-port=65535", "--log-file=stdout", "--simple-log",
                            "--userdb=" + dir.file("turndb"), "--pidfile=" + dir.file("turn.pid")}))
      << "coturn (scripts/install-deps installs it)";
  // coturn counts its relay servers once their listeners are open.
  ASSERT_TRUE(runLoopUntil([&] { return coturn.outputContains("Total General servers"); }, std::chrono::seconds(20)))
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

  const std::string ok = relayRun(turnPort, user, password);
  EXPECT_TRUE(relayed(ok)) << ok;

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
    const std::string out = relayRun(turnPort, c.user, c.password);
    EXPECT_NE(out.find("Cannot complete Allocation"), std::string::npos) << c.what << "\n" << out;
  }
  coturn.stop();
}

}  // namespace
}  // namespace vx::test
