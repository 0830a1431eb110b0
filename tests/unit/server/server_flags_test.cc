// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vexel-server: addresses, ICE servers and limits as
// typed by an operator, and the mistakes it refuses; the same flags read
// from a configuration file.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include "server/redis/redis_connection.h"
#include "server/server_flags.h"
#include "tests/support/temp_dir.h"

namespace vx::server {
namespace {

// Feeds command lines and configuration files through ServerFlags::parse and compares the
// ServerConfig that comes out, or the text of the std::invalid_argument that is thrown. This
// helper builds the argv that parse expects, and the tests for listen, TURN, STUN and Redis
// addresses also call their parsers directly. File tests write into a temporary directory and pass
// the path with --config. Two configurations are compared as text through describe, and refusals
// are read through message.
ServerConfig parseArgs(std::vector<std::string> args) {
  // Takes the place of the program name in argv[0], so that the first real argument is at index 1.
  args.insert(args.begin(), "vexel-server");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not grow or shrink from here until
  // parse returns.
  for (auto& a : args) argv.push_back(a.data());
  // By convention argv ends with a null pointer that argc does not count, which is why argc is
  // taken from args and not from argv.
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
  const ServerConfig c = parseArgs({"--listen",
                                    "0.0.0.0:443",
                                    "--db=/var/lib/vexel/v.db",
                                    "--tls-cert=c.pem",
                                    "--tls-key=k.pem",
                                    "--stun=stun:a:3478",
                                    "--stun=stun:b",
                                    "--turn",
                                    "u:p@turn:t:3478",
                                    "--connect-rate=5",
                                    "--host-rate=6",
                                    "--message-rate=7",
                                    "--idle-timeout=8",
                                    "--access-token-ttl=1",
                                    "--refresh-token-ttl=2",
                                    "--auth-failures=3",
                                    "--register-rate=4",
                                    "--device-retention=9",
                                    "--device-rate=10",
                                    "--address-connections=11",
                                    "--address-connection-rate=12",
                                    "--max-connections=13",
                                    "--history-records=14",
                                    "--page-items=15",
                                    "--write-rate=16"});
  EXPECT_EQ(c.listenHost, "0.0.0.0");
  EXPECT_EQ(c.listenPort, 443);
  EXPECT_EQ(c.dbPath, "/var/lib/vexel/v.db");
  EXPECT_TRUE(c.tlsEnabled());
  ASSERT_EQ(c.iceServers.size(), 3u);
  EXPECT_EQ(c.iceJson()["iceServers"], Json::parse(R"([{"urls":"stun:a:3478"},{"urls":"stun:b"},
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
  EXPECT_EQ(c.connections.perAddress, 11u);
  EXPECT_EQ(c.connections.ratePerAddressPerMinute, 12);
  EXPECT_EQ(c.connections.total, 13u);
  EXPECT_EQ(c.accounts.maxSessionRecords, 14u);
  EXPECT_EQ(c.accounts.maxPageItems, 15u);
  EXPECT_EQ(c.accounts.writesPerAccountPerMinute, 16);
}

// The host is a numeric address, with IPv6 in brackets that are not part of the result, and an
// empty host means loopback. Port 0 is accepted, which lets the system pick a free port when
// binding.
TEST(ServerFlags, ListenAddresses) {
  const struct {
    const char* text;
    const char* host;
    int port;
  } good[] = {{"127.0.0.1:7700", "127.0.0.1", 7700},
              {"[::1]:8080", "::1", 8080},
              {":9000", "127.0.0.1", 9000},
              {"0.0.0.0:0", "0.0.0.0", 0}};
  for (const auto& g : good) {
    std::string host;
    // Starts at -1 so that the row expecting port 0 cannot pass on a variable that was never
    // written.
    int port = -1;
    ServerFlags::parseListen(g.text, host, port);
    EXPECT_EQ(host, g.host) << g.text;
    EXPECT_EQ(port, g.port) << g.text;
  }
  // A host name is refused, and so is a bare IPv6 address, where the last colon could belong to
  // the address. The port must be present, a number and at most 65535.
  for (const char* bad : {"7700", "localhost:7700", "::1:7700", "1.2.3.4:70000", "1.2.3.4:", "1.2.3.4:x", "[::1]"}) {
    std::string host;
    int port = 0;
    EXPECT_THROW(ServerFlags::parseListen(bad, host, port), std::invalid_argument) << bad;
  }
}

// Credentials stand in front of the URL as user:password@. In the bob row the user ends at the
// first colon and the URL starts after the last @, so the password p@ss:w@rd keeps its own
// separators.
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
  // These are, in order, another scheme, no scheme, a user without a password, an empty user and a
  // URL without a host.
  for (const char* bad : {"stun:x", "t.example:3478", "nopass@turn:x", ":p@turn:x", "turn:"})
    EXPECT_THROW(ServerFlags::parseTurn(bad), std::invalid_argument) << bad;
  // A STUN entry takes no credentials, so a user and password in front of it are a mistake and are
  // not silently dropped.
  for (const char* bad : {"turn:x", "u:p@stun:x", "stun:"})
    EXPECT_THROW(ServerFlags::parseStun(bad), std::invalid_argument) << bad;
}

TEST(ServerFlags, TurnSecretFromTheFlagOrAFile) {
  ServerConfig c = parseArgs({"--turn=turn:relay.example.org:3478", "--turn-secret=north wind", "--turn-ttl=600"});
  EXPECT_EQ(c.turnSecret, "north wind");
  EXPECT_EQ(c.turnCredentialTtl, std::chrono::seconds(600));
  EXPECT_EQ(parseArgs({}).turnCredentialTtl, std::chrono::hours(24));

  // The process ID keeps test runs that share the temporary directory from using the same file.
  const std::string path = std::string(g_get_tmp_dir()) + "/vx-turn-secret-" + std::to_string(getpid());
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "from a file\nsecond line\n", -1, nullptr));
  c = parseArgs({"--turn=turn:relay.example.org", "--turn-secret-file=" + path});
  // Only the first line counts, without its line break. A break left in the secret would change
  // every credential made from it.
  EXPECT_EQ(c.turnSecret, "from a file");
  g_unlink(path.c_str());
}

TEST(ServerFlags, MistakesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--tls-cert=c.pem"},
      {"--tls-key=k.pem"},
      {"--connect-rate=0"},
      {"--idle-timeout=-1"},
      {"--message-rate=abc"},
      {"--unknown-flag"},
      {"stray-argument"},
      {"--listen=host"},
      {"--device-retention=0"},
      {"--address-connections=0"},
      {"--max-connections=-1"},
      {"--history-records=0"},
      {"--device-rate=0"},
      {"--access-token-ttl=0"},
      {"--auth-failures=-2"},
      {"--network-threads=0"},
      {"--core=uv"},
      // a TURN secret needs a TURN URL to give credentials for, and a value
      {"--turn-secret=s"},
      {"--turn-secret=s", "--turn=u:p@turn:t"},
      {"--turn-secret=", "--turn=turn:t"},
      {"--turn-secret-file=/nonexistent", "--turn=turn:t"},
      {"--turn=turn:t", "--turn-ttl=0"},
  };
  for (const auto& args : bad) EXPECT_THROW(parseArgs(args), std::invalid_argument) << args[0];
}

// Every setting an operator can give, as one text, to compare two
// configurations.
std::string describe(const ServerConfig& c) {
  return Json{{"listen", c.listenHost + ":" + std::to_string(c.listenPort)},
              {"db", c.dbPath},
              {"cert", c.tlsCertPath},
              {"key", c.tlsKeyPath},
              {"ice", c.iceJson()},
              {"limits",
               {c.limits.connectsPerMinute, c.limits.requestsPerHostPerMinute, c.limits.messagesPerSecond,
                c.limits.idleTimeout.count()}},
              {"accounts",
               {c.accounts.accessTokenTtl.count(), c.accounts.refreshTokenTtl.count(), c.accounts.failuresPerAccount,
                c.accounts.failuresPerAddress, c.accounts.registrationsPerAddressPerHour, c.accounts.maxSessionRecords,
                c.accounts.maxPageItems, c.accounts.writesPerAccountPerMinute}},
              {"connections", {c.connections.perAddress, c.connections.ratePerAddressPerMinute, c.connections.total}}}
      .dump();
}

// Returns the text of the refusal. A command line that is accepted gives a marker instead, so a
// missing refusal fails the caller's comparison. Other exception types are not caught and fail the
// test by themselves.
std::string message(const std::vector<std::string>& args) {
  try {
    parseArgs(args);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ServerConfigFile, EveryFlagHasTheSameEffectFromTheFile) {
  const std::vector<std::pair<std::string, std::string>> every = {
      {"listen", "0.0.0.0:443"},
      {"db", "/var/lib/vexel-server/v.db"},
      {"tls-cert", "/etc/c.pem"},
      {"tls-key", "/etc/k.pem"},
      {"stun", "stun:a:3478"},
      {"stun", "stun:b"},
      {"turn", "u:p@turn:t:3478"},
      {"connect-rate", "5"},
      {"host-rate", "6"},
      {"message-rate", "7"},
      {"idle-timeout", "8"},
      {"access-token-ttl", "1"},
      {"refresh-token-ttl", "2"},
      {"auth-failures", "3"},
      {"register-rate", "4"},
      {"address-connections", "5"},
      {"address-connection-rate", "6"},
      {"max-connections", "7"},
      {"history-records", "8"},
      {"page-items", "9"},
      {"write-rate", "10"},
      {"version", "false"},
  };
  vx::test::TempDir dir;
  std::string file;
  std::vector<std::string> flags;
  for (const auto& [key, value] : every) {
    file += key + " = " + value + "\n";
    if (key != "version") flags.push_back("--" + key + "=" + value);
  }
  dir.write("server.conf", file);
  const std::string fromFlags = describe(parseArgs(flags));
  EXPECT_NE(fromFlags, describe(parseArgs({})));
  EXPECT_EQ(describe(parseArgs({"--config=" + dir.file("server.conf")})), fromFlags);
  EXPECT_EQ(describe(parseArgs({"--config", dir.file("server.conf")})), fromFlags);
}

TEST(ServerConfigFile, TheCommandLineWinsAndRepeatableKeysAddUp) {
  vx::test::TempDir dir;
  // The lines vary the blanks around the key and the equals sign. Quotes around a value are
  // removed, and a # or = inside a value belongs to it, as the TURN password p=#x shows.
  dir.write("server.conf",
            "# comments and blank lines are skipped\n"
            "\n"
            "   listen = 0.0.0.0:443\n"
            "db = \"/srv/with space/v.db\"\n"
            "stun=stun:a\n"
            "stun = stun:b\n"
            "connect-rate = 5\n"
            "turn = u:p=#x@turn:t\n");
  // listen holds one value, so the command line replaces the one in the file. stun collects
  // values: the two from the file come first and stun:c is added after them.
  const ServerConfig c = parseArgs({"--config=" + dir.file("server.conf"), "--listen=127.0.0.1:1", "--stun=stun:c"});
  EXPECT_EQ(c.listenHost, "127.0.0.1");
  EXPECT_EQ(c.listenPort, 1);
  EXPECT_EQ(c.dbPath, "/srv/with space/v.db");
  EXPECT_EQ(c.limits.connectsPerMinute, 5);
  EXPECT_EQ(c.iceJson()["iceServers"], Json::parse(R"([{"urls":"stun:a"},{"urls":"stun:b"},{"urls":"stun:c"},
                                                       {"urls":"turn:t","username":"u","credential":"p=#x"}])"));
}

TEST(ServerConfigFile, MistakesNameTheLineButNeverTheValue) {
  vx::test::TempDir dir;
  // The first four rows expect the line number in the message. The last three are matched on the
  // wording used for the flags themselves, which the file shares.
  const struct {
    const char* contents;
    const char* says;
  } cases[] = {
      {"listen 127.0.0.1:1\n", ":1: expected KEY = VALUE"},
      {"# a comment\ntunr = alice:s3cret@turn:x\n", ":2: unknown key \"tunr\""},
      {"config = other.conf\n", ":1: a configuration file cannot name another one"},
      {"version = s3cret\n", ":1: version is true or false"},
      {"turn = alice-s3cret@turn:x\n", "TURN credentials are written"},
      {"connect-rate = 0\n", "--connect-rate must be a positive number"},
      {"tls-cert = /c.pem\n", "--tls-cert and --tls-key go together"},
  };
  for (const auto& c : cases) {
    dir.write("bad.conf", c.contents);
    const std::string said = message({"--config=" + dir.file("bad.conf")});
    EXPECT_NE(said.find(c.says), std::string::npos) << c.contents << " -> " << said;
    // A mistyped line may hold a password, and error messages tend to end up in logs, so the
    // message may name the key but not repeat the value.
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
  }
  // rfind with position 0 tests that the message starts with this text. What follows it is left
  // open.
  EXPECT_EQ(message({"--config=" + dir.file("missing.conf")})
                .rfind("cannot read the configuration file " + dir.file("missing.conf"), 0),
            0u);
  EXPECT_EQ(message({"--config="}), "--config needs a file");
  EXPECT_EQ(message({"--config"}), "--config needs a file");
}

TEST(ServerFlags, SeveralNodesNeedPostgresAndARedisUrl) {
  const ServerConfig c = parseArgs({"--postgres=postgresql://vexel@db/vexel", "--redis=redis://:pw@cache:7000/2"});
  EXPECT_EQ(c.redisUrl, "redis://:pw@cache:7000/2");
  vx::test::TempDir dir;
  dir.write("server.conf", "postgres = postgresql://vexel@db/vexel\nredis = redis://cache\n");
  EXPECT_EQ(parseArgs({"--config=" + dir.file("server.conf")}).redisUrl, "redis://cache");

  // Nodes that share Redis must also share their database, so --redis alone is refused.
  EXPECT_EQ(message({"--redis=redis://cache"}), "--redis needs --postgres (shared by every node)");
  for (const std::string bad : {"http://cache", "redis://", "redis://cache:0", "redis://cache:70000",
                                "redis://cache:port", "redis://pw@cache", "redis://cache/x", "redis://[::1"}) {
    EXPECT_THROW(parseArgs({"--postgres=postgresql://db/v", "--redis=" + bad}), std::invalid_argument) << bad;
  }
}

TEST(RedisAddress, HostPortCredentialsAndDatabase) {
  struct Case {
    std::string url, host;
    int port;
    std::string user, password;
    int db;
    // The commands expected for a new connection, in order. AUTH has one argument without a user
    // and two with one, and SELECT appears only for a database other than 0, so a plain URL needs
    // no commands.
    std::vector<std::vector<std::string>> handshake;
  };
  // A missing port becomes 6379 and a trailing slash without a number means database 0. In
  // :p@ss:w@cache the password runs from the first colon to the last @.
  const std::vector<Case> cases = {
      {"redis://cache", "cache", 6379, "", "", 0, {}},
      {"redis://10.0.0.5:7000/", "10.0.0.5", 7000, "", "", 0, {}},
      {"redis://:p@ss:w@cache:7000/3", "cache", 7000, "", "p@ss:w", 3, {{"AUTH", "p@ss:w"}, {"SELECT", "3"}}},
      {"redis://vexel:secret@[::1]:6380", "::1", 6380, "vexel", "secret", 0, {{"AUTH", "vexel", "secret"}}},
  };
  for (const auto& c : cases) {
    const RedisAddress a = RedisAddress::parse(c.url);
    EXPECT_EQ(a.host, c.host) << c.url;
    EXPECT_EQ(a.port, c.port) << c.url;
    EXPECT_EQ(a.user, c.user) << c.url;
    EXPECT_EQ(a.password, c.password) << c.url;
    EXPECT_EQ(a.db, c.db) << c.url;
    EXPECT_EQ(a.handshake(), c.handshake) << c.url;
  }
}

}  // namespace
}  // namespace vx::server
