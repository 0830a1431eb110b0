// SPDX-License-Identifier: GPL-3.0-or-later
// Registration with the signaling service over real WebSockets: fresh IDs,
// token re-use, wrong tokens, re-registration on the same socket, a device
// reconnecting on a second socket, and senders that never registered.
#include <gtest/gtest.h>

#include "protocol/vx_ids.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/log_capture.h"

namespace vx::test {
namespace {

// Each test starts its own in-process server and registers fixture devices, or drives a bare
// socket, so IDs, tokens and counters never carry over between tests. A registration returns an ID
// and a token, and presenting that token later brings the same ID back on another socket. The
// checks compare the frames a client receives with the hub's own view: which ID has a connection,
// how many devices are online, how much was relayed. Where a result depends on the server noticing
// a close, the test first waits for it.
TEST(SignalingRegistration, FreshDeviceGetsValidIdTokenAndDefaults) {
  InProcessServer server;
  Device a;
  a.join(server.url(), std::nullopt);

  EXPECT_EQ(keysOf(a.registered),
            (std::vector<std::string>{"t", "vx_id", "device_token", "ice", "linked", "trusted", "trusted_reason"}));
  EXPECT_TRUE(VxIds::isValid(a.vxId, nullptr)) << a.vxId;
  // The ID must arrive already in normalized form, since the tests compare IDs as plain strings
  // and send them back unchanged.
  EXPECT_EQ(a.vxId, VxIds::normalize(a.vxId));
  // At 6 bits a character, 43 characters are the fewest that can carry 256 bits: 43 * 6 = 258,
  // while 42 * 6 = 252.
  EXPECT_GE(a.token.size(), 43u);  // 256 bits
  EXPECT_EQ(a.registered["ice"], (Json{{"iceServers", Json::array()}}));
  EXPECT_EQ(a.registered["linked"], false);
  EXPECT_EQ(a.registered["trusted"], false);
  EXPECT_EQ(a.registered["trusted_reason"], "not_linked");
  Device b;
  b.join(server.url());
  EXPECT_NE(a.vxId, b.vxId);
  EXPECT_NE(a.token, b.token);
}

TEST(SignalingRegistration, ConfiguredIceServersAreHandedOut) {
  server::ServerConfig config;
  // The first entry has an empty user name and credential. Both keys must then be left out of its
  // JSON, not sent as empty strings.
  config.iceServers = {{"stun:stun.example.org:3478", "", ""}, {"turn:turn.example.org:3478", "u", "p"}};
  InProcessServer server(config);
  Device a;
  a.join(server.url());
  EXPECT_EQ(a.registered["ice"]["iceServers"], Json::parse(R"([{"urls":"stun:stun.example.org:3478"},
                            {"urls":"turn:turn.example.org:3478","username":"u","credential":"p"}])"));
}

TEST(SignalingRegistration, TokenGetsTheSameIdBackAndAWrongTokenDoesNot) {
  InProcessServer server;
  Device first;
  first.join(server.url());
  first.ws->close();

  Device again;
  // The close above is not waited for. The join must succeed whether the server has already
  // dropped the old socket or still holds it.
  again.join(server.url(), first.token);
  EXPECT_EQ(again.vxId, first.vxId);
  EXPECT_EQ(again.registered["device_token"], first.token);

  // The last case keeps the token's length and changes only its final character: an 'A' becomes
  // 'B', anything else becomes 'A', so the result always differs from the real token.
  struct Case {
    const char* name;
    std::optional<std::string> token;
  } cases[] = {{"no token", std::nullopt},
               {"empty token", std::string()},
               {"unknown token", "not-a-token"},
               {"token with one character changed",
                first.token.substr(0, first.token.size() - 1) + (first.token.back() == 'A' ? "B" : "A")}};
  // A token that does not match is no error: the device is registered as a new one, with its own
  // ID and token.
  for (const auto& c : cases) {
    Device other;
    other.join(server.url(), c.token);
    EXPECT_NE(other.vxId, first.vxId) << c.name;
    EXPECT_TRUE(VxIds::isValid(other.vxId, nullptr)) << c.name;
    EXPECT_FALSE(other.token.empty()) << c.name;
    EXPECT_NE(other.token, first.token) << c.name;
  }
}

TEST(SignalingRegistration, TokenReuseUpdatesTheRegisteredKey) {
  InProcessServer server;
  Device host;
  host.join(server.url());
  Device client;
  client.join(server.url());
  client.ws->close();

  // The same device comes back with a new key pair.
  Device renewed;
  renewed.join(server.url(), client.token);
  ASSERT_EQ(renewed.vxId, client.vxId);
  // "from" is empty, so the public key the host sees can only come from the server's record of the
  // latest registration.
  renewed.ws->send(Json{{"t", "connect"},
                        {"req", "r-1"},
                        {"host_id", host.vxId},
                        {"from", Json::object()},
                        {"rights", Json::array()},
                        {"auth", Json::object()}});
  auto incoming = host.ws->nextOf("incoming");
  ASSERT_TRUE(incoming);
  EXPECT_EQ((*incoming)["from"]["pubkey"], renewed.pubkey);
  EXPECT_NE((*incoming)["from"]["pubkey"], client.pubkey);
}

TEST(SignalingRegistration, RepeatedRegisterWithoutTokenOnTheSameSocketKeepsTheId) {
  InProcessServer server;
  Device a;
  a.join(server.url());
  a.ws->send(registerFrame(a.pubkey, std::nullopt, "Renamed"));
  auto again = a.ws->nextOf("registered");
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["vx_id"], a.vxId);
  EXPECT_EQ((*again)["device_token"], "");  // the device keeps the token it has
  // Still one device online: the second "register" updated the entry instead of adding another.
  EXPECT_EQ(server->hub().stats().onlineDevices, 1u);
}

TEST(SignalingRegistration, SecondSocketWithTheTokenReplacesTheFirst) {
  InProcessServer server;
  Device a;
  a.join(server.url());
  Device b;
  b.join(server.url(), a.token);
  EXPECT_EQ(b.vxId, a.vxId);
  EXPECT_EQ(a.ws->waitClosed(), 4001);
  EXPECT_TRUE(b.ws->roundTrip());
  // The ID must now lead to b's socket. This would fail if closing a's socket also removed the
  // entry b had taken over.
  EXPECT_EQ(server->hub().connectionOf(a.vxId).has_value(), true);
}

TEST(SignalingRegistration, FramesBeforeRegistrationAreAnsweredWithAnErrorWithoutReq) {
  InProcessServer server;
  WsTestClient ws;
  ASSERT_TRUE(ws.connect(server.url()));
  // The last two frames carry a "req" of their own, yet the error must still answer with a null
  // one.
  const Json frames[] = {
      Json{{"t", "ping"}},
      Json{{"t", "presence_sub"}, {"ids", Json::array({"123456782"})}},
      Json{{"t", "connect"}, {"req", "r-1"}, {"host_id", "123456782"}},
      Json{{"t", "sdp"}, {"req", "r-1"}, {"to", "123456782"}, {"desc", Json::object()}},
  };
  for (const auto& f : frames) {
    ws.send(f);
    auto err = ws.next();
    ASSERT_TRUE(err) << f.dump();
    EXPECT_EQ((*err)["t"], "error") << f.dump();
    EXPECT_EQ((*err)["req"], nullptr) << f.dump();
    EXPECT_EQ((*err)["code"], "not_registered") << f.dump();
    EXPECT_EQ(keysOf(*err), (std::vector<std::string>{"t", "req", "code", "message"}));
  }
  EXPECT_TRUE(ws.isOpen());
  EXPECT_EQ(server->hub().stats().relayed, 0u);
}

TEST(SignalingRegistration, MalformedRegistrationIsRefusedWithoutAnId) {
  InProcessServer server;
  WsTestClient ws;
  ASSERT_TRUE(ws.connect(server.url()));
  // Each frame spoils one field of a register frame: the key, the token (a number) or the device
  // (a string).
  Json badKey = registerFrame("c2hvcnQ=", std::nullopt);
  Json badToken = registerFrame(randomPubkey(), std::nullopt);
  badToken["device_token"] = 42;
  Json badDevice = registerFrame(randomPubkey(), std::nullopt);
  badDevice["device"] = "laptop";
  for (const auto& f : {badKey, badToken, badDevice}) {
    ws.send(f);
    auto err = ws.next();
    ASSERT_TRUE(err);
    EXPECT_EQ((*err)["t"], "error") << f.dump();
    EXPECT_EQ((*err)["code"], "bad_request") << f.dump();
    EXPECT_EQ((*err)["req"], nullptr);
  }
  EXPECT_EQ(server->hub().stats().onlineDevices, 0u);
}

TEST(SignalingRegistration, LogHasOneLinePerEventAndNoSecrets) {
  // Declared before the server, so it is destroyed after it and also sees what the server logs
  // while stopping.
  LogCapture log;
  InProcessServer server;
  Device a;
  a.join(server.url());
  Device b;
  b.join(server.url(), a.token);  // replaces a
  ASSERT_TRUE(a.ws->waitClosed());
  b.ws->close();
  // The counts below are final only once the server has let go of both sockets.
  ASSERT_TRUE(runLoopUntil([&] { return server->hub().stats().connections == 0; }));

  EXPECT_EQ(log.count("connection opened: "), 2u);
  EXPECT_EQ(log.count("device registered: "), 2u);
  EXPECT_EQ(log.count("connection replaced: "), 1u);
  // Two sockets were opened, but a's end is logged as a replacement, so only b's counts as closed.
  EXPECT_EQ(log.count("connection closed: "), 1u);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(a.token), std::string::npos) << line;
    EXPECT_EQ(line.find(a.pubkey), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vx::test
