// The signaling service under bad input over real WebSockets: oversized
// frames, garbage frames, floods and silent sockets cost the offending
// connection at most, never the server or the other devices.
#include <gtest/gtest.h>

#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/log_capture.h"

namespace vx::test {
namespace {

TEST(SignalingLimits, OversizedFrameClosesOnlyThatSocket) {
  LogCapture log;
  InProcessServer server;
  Device bystander;
  bystander.join(server.url());
  Device big;
  big.join(server.url());

  // Just under the limit is fine (the server answers its content)...
  std::string padding(64 * 1024 - 100, 'x');
  big.ws->send(Json{{"t", "ping"}, {"pad", padding}});
  EXPECT_TRUE(big.ws->nextOf("pong"));
  // ...one byte over it is not: the socket is closed with 1009.
  big.ws->sendText(std::string(64 * 1024 + 1, ' '));
  EXPECT_EQ(big.ws->waitClosed(), 1009);

  ASSERT_TRUE(runLoopUntil([&] { return !server->hub().connectionOf(big.vxId); }));
  EXPECT_TRUE(log.contains("connection closed: #2 " + big.vxId + " (frame larger than 65536 bytes"));
  EXPECT_TRUE(bystander.ws->roundTrip());
  Device later;
  later.join(server.url());
  EXPECT_TRUE(later.ws->roundTrip());
}

TEST(SignalingLimits, GarbageFramesAreAnsweredWithErrorsAndTheSocketStays) {
  InProcessServer server;
  Device d;
  d.join(server.url());
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not JSON", "hello"},
      {"truncated JSON", "{\"t\":\"ping\""},
      {"array", "[1,2,3]"},
      {"number type", "{\"t\":42}"},
      {"no type", "{\"req\":\"x\"}"},
      {"unknown type", "{\"t\":\"launch\"}"},
      {"type of a server message", "{\"t\":\"registered\"}"},
      {"deep nesting", deep},
      {"wrong field type", "{\"t\":\"connect\",\"req\":\"r\",\"host_id\":\"123456782\",\"from\":\"me\"}"},
      {"ids not a list", "{\"t\":\"presence_sub\",\"ids\":{\"a\":1}}"},
  };
  for (const auto& c : cases) {
    d.ws->sendText(c.text);
    auto err = d.ws->next();
    ASSERT_TRUE(err) << c.what;
    EXPECT_EQ((*err)["t"], "error") << c.what;
    EXPECT_EQ((*err)["code"], "bad_request") << c.what;
  }
  d.ws->sendBinary(std::string("\x00\x01\x02", 3));
  auto err = d.ws->next();
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["code"], "bad_request");
  EXPECT_TRUE(d.ws->roundTrip());
  EXPECT_TRUE(server->hub().connectionOf(d.vxId));
}

TEST(SignalingLimits, FloodIsThrottledThenCutOff) {
  server::ServerConfig config;
  config.limits.messagesPerSecond = 5;  // burst of 10
  InProcessServer server(config);
  Device bystander;
  bystander.join(server.url());
  Device flood;
  flood.join(server.url());  // one frame of the burst
  for (int i = 0; i < 40; ++i) flood.ws->send(Json{{"t", "ping"}});

  EXPECT_EQ(flood.ws->waitClosed(), 1008);
  int pongs = 0;
  int limited = 0;
  while (auto f = flood.ws->next(std::chrono::milliseconds(0))) {
    if ((*f)["t"] == "pong") ++pongs;
    if ((*f)["t"] == "error") {
      EXPECT_EQ((*f)["code"], "rate_limited");
      EXPECT_GE((*f)["retry_after"].get<int>(), 1);
      ++limited;
    }
  }
  EXPECT_LE(pongs, 10);
  EXPECT_GE(pongs, 8);
  EXPECT_EQ(limited, 1);  // told once, not once per dropped frame
  EXPECT_TRUE(bystander.ws->roundTrip());
}

TEST(SignalingLimits, SilentSocketIsClosedAfterTheIdleTimeout) {
  LogCapture log;
  server::ServerConfig config;
  config.limits.idleTimeout = std::chrono::milliseconds(300);
  InProcessServer server(config);
  Device silent;
  silent.join(server.url());
  WsTestClient neverRegistered;
  ASSERT_TRUE(neverRegistered.connect(server.url()));

  EXPECT_EQ(silent.ws->waitClosed(), 4000);
  EXPECT_EQ(neverRegistered.waitClosed(), 4000);
  EXPECT_EQ(log.count("connection timed out: "), 2u);
  EXPECT_EQ(server->hub().stats().connections, 0u);
}

}  // namespace
}  // namespace vx::test
