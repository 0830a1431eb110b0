// SPDX-License-Identifier: GPL-3.0-or-later
// The vexel-server executable as a child process: its flags, a restart on
// the same database, clean stops on SIGTERM and SIGINT, and WSS with a
// certificate.
#include <gtest/gtest.h>

#include <csignal>

#include "protocol/vx_ids.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/server_process.h"
#include "tests/support/test_certificate.h"

namespace vx::test {
namespace {

// Runs the binary to the end with args; its standard output.
std::string runToEnd(const std::vector<std::string>& args, int* status) {
  // The pointers borrow the strings in args, which outlive the call; the null pushed last ends the
  // list for g_spawn_sync.
  std::vector<const char*> argv{VX_BIN_DIR "/vexel-server"};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  // Blocks until the child exits. If the spawn itself fails, status keeps the caller's -1, which
  // does not pass as a clean exit.
  g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
               status, &error);
  // Standard error follows standard output in one text, so callers can search for a message
  // without knowing its stream. Either pointer may be null when the spawn failed.
  std::string text = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  return text;
}

TEST(ServerBinary, HelpDocumentsEveryFlag) {
  int status = -1;
  const std::string help = runToEnd({"--help"}, &status);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
  for (const char* flag :
       {"--listen", "--db", "--tls-cert", "--tls-key", "--stun", "--turn", "--connect-rate", "--host-rate",
        "--message-rate", "--idle-timeout", "--config", "--version", "--address-connections",
        "--address-connection-rate", "--max-connections", "--history-records", "--page-items", "--write-rate"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

TEST(ServerBinary, BadFlagsStopItBeforeListening) {
  // The first element spells out its type because the loop cannot deduce one from bare braces; the
  // others convert to it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--listen", "nowhere"},
                                               {"--turn", "user@turn:x"},
                                               {"--connect-rate", "0"},
                                               {"--tls-cert", "/nonexistent.pem"},
                                               {"--frobnicate"}}) {
    int status = -1;
    const std::string out = runToEnd(args, &status);
    EXPECT_FALSE(g_spawn_check_wait_status(status, nullptr)) << args[0];
    // A failing status alone would also fit a crash or a binary that could not be run; the prefix
    // shows that the server itself reported the problem.
    EXPECT_NE(out.find("vexel-server: "), std::string::npos) << out;
    EXPECT_EQ(out.find("listening on"), std::string::npos) << out;
  }
}

TEST(ServerBinary, RestartOnTheSameDatabaseKeepsIdsAndStopsCleanly) {
  // Declared outside both blocks so that the database file outlives the first server and is there
  // for the second.
  TempDir dir;
  const std::string db = "--db=" + dir.file("vexel.db");
  std::string id;
  std::string token;
  {
    ServerProcess server;
    ASSERT_TRUE(server.start({db})) << (server.lines().empty() ? "" : server.lines().back());
    Device a;
    a.join(server.signalingUrl());
    id = a.vxId;
    token = a.token;
    ASSERT_TRUE(a.ws->roundTrip());
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_EQ(a.ws->waitClosed(), 1001);  // told the server is going away
    EXPECT_TRUE(server.outputContains("stopped: "));
    // The token is enough to claim the device's ID, so no line of output may contain it.
    for (const auto& line : server.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
  EXPECT_EQ(dir.mode("vexel.db"), 0600);
  {
    ServerProcess server;
    ASSERT_TRUE(server.start({db}));
    Device again;
    // Only the token is carried over; the key is a new random one.
    again.join(server.signalingUrl(), token);
    EXPECT_EQ(again.vxId, id);
    Device other;
    other.join(server.signalingUrl());
    EXPECT_NE(other.vxId, id);
    EXPECT_TRUE(VxIds::isValid(other.vxId, nullptr));
    EXPECT_EQ(server.stop(SIGINT), 0);
  }
}

TEST(ServerBinary, ConfiguredIceServersAndPingOverTheBinary) {
  TempDir dir;
  ServerProcess server;
  // The password contains both separators on purpose. The expected split ends the name at the
  // first colon and the password at the last @, giving alice, s3:cr@t and the turn: address.
  ASSERT_TRUE(server.start({"--db=" + dir.file("v.db"), "--stun=stun:stun.example.org:3478",
                            "--turn=alice:s3:cr@t@turn:turn.example.org:3478?transport=udp"}));
  Device a;
  a.join(server.signalingUrl());
  EXPECT_EQ(a.registered["ice"]["iceServers"], Json::parse(R"([{"urls":"stun:stun.example.org:3478"},
                            {"urls":"turn:turn.example.org:3478?transport=udp","username":"alice",
                             "credential":"s3:cr@t"}])"));
  // g_get_real_time counts microseconds, so this is milliseconds like ts. It is read before the
  // ping is sent, which makes it a lower bound for the answer.
  const std::int64_t before = g_get_real_time() / 1000;
  a.ws->send(Json{{"t", "ping"}});
  auto pong = a.ws->nextOf("pong");
  ASSERT_TRUE(pong);
  // Comparing the whole key list makes an extra field fail as well as a missing one.
  EXPECT_EQ(keysOf(*pong), (std::vector<std::string>{"t", "ts"}));
  EXPECT_GE((*pong)["ts"].get<std::int64_t>(), before);
  // Clients are given the credential in their registration answer, but the server must not print
  // it.
  EXPECT_FALSE(server.outputContains("s3:cr@t"));
}

TEST(ServerBinary, ServesWssWithTheConfiguredCertificate) {
  TempDir dir;
  const auto cert = makeCertificate();
  dir.write("cert.pem", cert.certPem);
  dir.write("key.pem", cert.keyPem, 0600);
  ServerProcess server;
  ASSERT_TRUE(server.start(
      {"--db=" + dir.file("v.db"), "--tls-cert=" + dir.file("cert.pem"), "--tls-key=" + dir.file("key.pem")}));
  // rfind from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(server.baseUrl().rfind("https://", 0), 0u) << server.baseUrl();

  WsTestClient untrusting;
  EXPECT_FALSE(untrusting.connect(server.signalingUrl()));  // an unknown certificate is refused

  WsTestClient ws;
  // The same address is now accepted because the certificate is passed as the one to trust.
  // Device::join passes none, so this test connects and registers by hand.
  ASSERT_TRUE(ws.connect(server.signalingUrl(), std::chrono::seconds(5), cert.certPem)) << ws.error();
  ws.send(registerFrame(randomPubkey(), std::nullopt));
  auto reg = ws.nextOf("registered");
  ASSERT_TRUE(reg);
  EXPECT_TRUE(VxIds::isValid((*reg)["vx_id"].get<std::string>(), nullptr));

  WsTestClient plain;
  std::string url = server.signalingUrl();
  // Replaces the three letters of wss and keeps the rest, so the clear-text attempt goes to the
  // very port that serves TLS.
  url.replace(0, 3, "ws");
  EXPECT_FALSE(plain.connect(url));  // no clear-text service next to TLS
}

}  // namespace
}  // namespace vx::test
