// SPDX-License-Identifier: GPL-3.0-or-later
// The signaling service under bad input over real WebSockets: oversized
// frames, garbage frames, floods and silent sockets cost the offending
// connection at most, never the server or the other devices.
#include <gtest/gtest.h>

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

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

// A device that stops reading while frames keep coming for it: the server
// holds at most maxQueuedBytes for it, then cuts the socket; the sender and
// the server carry on.
TEST(SignalingLimits, ADeviceThatDoesNotReadIsCutWhenItsQueuePassesTheBound) {
  namespace asio = boost::asio;
  namespace websocket = boost::beast::websocket;
  LogCapture log;
  server::ServerConfig config;
  config.limits.maxQueuedBytes = 256 * 1024;
  config.limits.messagesPerSecond = 100000;
  InProcessServer server(config);
  Device sender;
  sender.join(server.url());

  // The reader: a raw WebSocket with a small receive buffer, read by hand.
  const std::string url = server.url();  // ws://127.0.0.1:PORT/PATH
  const std::size_t portAt = url.rfind(':') + 1;
  const std::size_t pathAt = url.find('/', portAt);
  const auto port = static_cast<unsigned short>(std::stoi(url.substr(portAt, pathAt - portAt)));
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.open(asio::ip::tcp::v4());
  socket.set_option(asio::socket_base::receive_buffer_size(4096));
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  websocket::stream<asio::ip::tcp::socket&> reader(socket);
  reader.handshake("127.0.0.1:" + std::to_string(port), url.substr(pathAt));
  boost::beast::flat_buffer buffer;
  auto readOne = [&] {
    if (!runLoopUntil([&] { return socket.available() > 0; })) return Json();
    buffer.clear();
    reader.read(buffer);
    return Json::parse(boost::beast::buffers_to_string(buffer.data()));
  };
  reader.write(asio::buffer(registerFrame(randomPubkey(), std::nullopt).dump()));
  const Json registered = readOne();
  ASSERT_EQ(registered["t"], "registered");
  const std::string readerId = registered["vx_id"];

  // A session between them, so that the sender's relays reach the reader.
  reader.write(asio::buffer(Json{{"t", "connect"}, {"req", "r1"}, {"host_id", sender.vxId}}.dump()));
  ASSERT_TRUE(sender.ws->nextOf("incoming"));
  sender.ws->send(
      Json{{"t", "answer"}, {"req", "r1"}, {"accepted", true}, {"rights", Json::array()}, {"reason", nullptr}});

  // From here on the reader reads nothing. 32 MiB of relays is far more
  // than the bound and the kernel's buffers together.
  const std::string sdp(60 * 1024, 'v');
  int sent = 0;
  const bool cut = runLoopUntil(
      [&] {
        if (!server->hub().connectionOf(readerId)) return true;
        if (sent < 550) {
          sender.ws->send(Json{{"t", "sdp"}, {"req", "r1"}, {"to", readerId}, {"sdp", sdp}});
          ++sent;
        }
        return false;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(cut) << "still connected after " << sent << " relays";
  EXPECT_LT(sent, 550);
  EXPECT_TRUE(log.contains("outgoing queue over 262144 bytes"));
  EXPECT_TRUE(sender.ws->roundTrip());
  EXPECT_TRUE(runLoopUntil([&] { return server->openSockets() == 1; })) << "the cut socket was not released";
}

}  // namespace
}  // namespace vx::test
