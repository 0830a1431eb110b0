// The command line of vexel-server: addresses, ICE servers and limits as
// typed by an operator, and the mistakes it refuses.
#include <gtest/gtest.h>

#include "server/server_flags.h"

namespace vx::server {
namespace {

ServerConfig parseArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "vexel-server");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  char** p = argv.data();
  return ServerFlags::parse(argc, p);
}

TEST(ServerFlags, DefaultsServeLoopbackOnPort7700) {
  const ServerConfig c = parseArgs({});
  EXPECT_EQ(c.listenHost, "127.0.0.1");
  EXPECT_EQ(c.listenPort, 7700);
  EXPECT_EQ(c.dbPath, "vexel-server.db");
  EXPECT_FALSE(c.tlsEnabled());
  EXPECT_TRUE(c.iceServers.empty());
  EXPECT_EQ(c.iceJson(), (Json{{"iceServers", Json::array()}}));
  EXPECT_EQ(c.limits.connectsPerMinute, 20);
  EXPECT_EQ(c.limits.idleTimeout, std::chrono::seconds(60));
  EXPECT_EQ(c.limits.maxFrameBytes, 65536u);
  EXPECT_EQ(c.accounts.accessTokenTtl, std::chrono::minutes(15));
  EXPECT_EQ(c.accounts.refreshTokenTtl, std::chrono::hours(24 * 30));
  EXPECT_EQ(c.accounts.failuresPerAccount, 10);
  EXPECT_EQ(c.accounts.maxBodyBytes, 65536u);
  EXPECT_FALSE(c.accounts.minimumPasswordCost);
}

TEST(ServerFlags, EveryFlagReachesTheConfiguration) {
  const ServerConfig c = parseArgs({"--listen", "0.0.0.0:443", "--db=/var/lib/vexel/v.db", "--tls-cert=c.pem",
                                    "--tls-key=k.pem", "--stun=stun:a:3478", "--stun=stun:b", "--turn",
                                    "u:p@turn:t:3478", "--connect-rate=5", "--host-rate=6", "--message-rate=7",
                                    "--idle-timeout=8", "--access-token-ttl=1", "--refresh-token-ttl=2",
                                    "--auth-failures=3", "--register-rate=4", "--device-retention=9",
                                    "--device-rate=10"});
  EXPECT_EQ(c.listenHost, "0.0.0.0");
  EXPECT_EQ(c.listenPort, 443);
  EXPECT_EQ(c.dbPath, "/var/lib/vexel/v.db");
  EXPECT_TRUE(c.tlsEnabled());
  ASSERT_EQ(c.iceServers.size(), 3u);
  EXPECT_EQ(c.iceJson()["iceServers"],
            Json::parse(R"([{"urls":"stun:a:3478"},{"urls":"stun:b"},
                            {"urls":"turn:t:3478","username":"u","credential":"p"}])"));
  EXPECT_EQ(c.limits.connectsPerMinute, 5);
  EXPECT_EQ(c.limits.requestsPerHostPerMinute, 6);
  EXPECT_EQ(c.limits.messagesPerSecond, 7);
  EXPECT_EQ(c.limits.idleTimeout, std::chrono::seconds(8));
  EXPECT_EQ(c.accounts.accessTokenTtl, std::chrono::seconds(1));
  EXPECT_EQ(c.accounts.refreshTokenTtl, std::chrono::hours(48));
  EXPECT_EQ(c.accounts.failuresPerAccount, 3);
  EXPECT_EQ(c.accounts.failuresPerAddress, 15);
  EXPECT_EQ(c.accounts.registrationsPerAddressPerHour, 4);
  EXPECT_EQ(c.limits.deviceRetention, std::chrono::hours(9 * 24));
  EXPECT_EQ(c.limits.newDevicesPerAddressPerHour, 10);
}

TEST(ServerFlags, ListenAddresses) {
  const struct {
    const char* text;
    const char* host;
    int port;
  } good[] = {{"127.0.0.1:7700", "127.0.0.1", 7700}, {"[::1]:8080", "::1", 8080}, {":9000", "127.0.0.1", 9000},
              {"0.0.0.0:0", "0.0.0.0", 0}};
  for (const auto& g : good) {
    std::string host;
    int port = -1;
    ServerFlags::parseListen(g.text, host, port);
    EXPECT_EQ(host, g.host) << g.text;
    EXPECT_EQ(port, g.port) << g.text;
  }
  for (const char* bad : {"7700", "localhost:7700", "::1:7700", "1.2.3.4:70000", "1.2.3.4:", "1.2.3.4:x", "[::1]"}) {
    std::string host;
    int port = 0;
    EXPECT_THROW(ServerFlags::parseListen(bad, host, port), std::invalid_argument) << bad;
  }
}

TEST(ServerFlags, TurnServersWithAndWithoutCredentials) {
  const struct {
    const char* text;
    const char* url;
    const char* user;
    const char* pass;
  } good[] = {
      {"turn:t.example:3478", "turn:t.example:3478", "", ""},
      {"alice:secret@turn:t.example:3478?transport=tcp", "turn:t.example:3478?transport=tcp", "alice", "secret"},
      {"bob:p@ss:w@rd@turns:t.example", "turns:t.example", "bob", "p@ss:w@rd"},
  };
  for (const auto& g : good) {
    const IceServerEntry e = ServerFlags::parseTurn(g.text);
    EXPECT_EQ(e.url, g.url) << g.text;
    EXPECT_EQ(e.username, g.user) << g.text;
    EXPECT_EQ(e.credential, g.pass) << g.text;
  }
  for (const char* bad : {"stun:x", "t.example:3478", "nopass@turn:x", ":p@turn:x", "turn:"})
    EXPECT_THROW(ServerFlags::parseTurn(bad), std::invalid_argument) << bad;
  for (const char* bad : {"turn:x", "u:p@stun:x", "stun:"})
    EXPECT_THROW(ServerFlags::parseStun(bad), std::invalid_argument) << bad;
}

TEST(ServerFlags, MistakesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--tls-cert=c.pem"},        {"--tls-key=k.pem"},       {"--connect-rate=0"}, {"--idle-timeout=-1"},
      {"--message-rate=abc"},      {"--unknown-flag"},        {"stray-argument"},   {"--listen=host"},
      {"--access-token-ttl=0"},    {"--auth-failures=-2"},    {"--device-retention=0"},
  };
  for (const auto& args : bad) EXPECT_THROW(parseArgs(args), std::invalid_argument) << args[0];
}

}  // namespace
}  // namespace vx::server
