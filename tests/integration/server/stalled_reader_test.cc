// SPDX-License-Identifier: GPL-3.0-or-later
// A device that stops reading cannot keep a socket the server is done with:
// replaced by a newer socket of the same device, or timed out, its socket is
// gone from the server's descriptors (read back from /proc) although it
// reads neither its queue nor the close frame, also when the server's write
// to it can never end.
#include <gtest/gtest.h>

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "tests/integration/server/raw_connection.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/server_process.h"

namespace vx::test {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// A raw WebSocket with a small receive buffer, read by hand only.
struct StalledReader {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  websocket::stream<asio::ip::tcp::socket&> ws{socket};
  boost::beast::flat_buffer buffer;

  void open(int port) {
    socket.open(asio::ip::tcp::v4());
    socket.set_option(asio::socket_base::receive_buffer_size(4096));
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    ws.handshake("127.0.0.1:" + std::to_string(port), "/v1/ws");
  }
  Json readOne() {
    if (!runLoopUntil([&] { return socket.available() > 0; })) return Json();
    buffer.clear();
    ws.read(buffer);
    return Json::parse(boost::beast::buffers_to_string(buffer.data()));
  }
  void send(const Json& j) { ws.write(asio::buffer(j.dump())); }
};

struct Case {
  const char* what;
  bool replace;  // true: a newer socket of the device; false: the idle time-out
};

class StalledReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(StalledReaderTest, ItsSocketIsReleased) {
  TempDir dir;
  ServerProcess server;
  std::vector<std::string> args{"--db=" + dir.file("s.db"), "--message-rate=1000"};
  if (!GetParam().replace) args.push_back("--idle-timeout=3");
  ASSERT_TRUE(server.start(args));
  const int port = portOf(server.baseUrl());
  Device sender;
  sender.join(server.signalingUrl());
  const int before = openSocketsOf(server.pid());
  ASSERT_GT(before, 0);

  StalledReader reader;
  reader.open(port);
  reader.send(registerFrame(randomPubkey(), std::nullopt));
  const Json registered = reader.readOne();
  ASSERT_EQ(registered["t"], "registered");
  const std::string readerId = registered["vx_id"];
  const std::string readerToken = registered["device_token"];
  reader.send(Json{{"t", "connect"}, {"req", "r1"}, {"host_id", sender.vxId}});
  ASSERT_TRUE(sender.ws->nextOf("incoming"));
  sender.ws->send(
      Json{{"t", "answer"}, {"req", "r1"}, {"accepted", true}, {"rights", Json::array()}, {"reason", nullptr}});

  // From here on the reader reads nothing: 900 KB of relays fill its window
  // and the server's send buffer, and stay queued under the 1 MiB bound.
  const std::string sdp(60 * 1024, 'v');
  for (int i = 0; i < 15; ++i) sender.ws->send(Json{{"t", "sdp"}, {"req", "r1"}, {"to", readerId}, {"sdp", sdp}});
  ASSERT_TRUE(sender.ws->roundTrip());
  EXPECT_EQ(openSocketsOf(server.pid()), before + 1);

  int expected = before;
  Device again;
  if (GetParam().replace) {
    again.join(server.signalingUrl(), readerToken);
    ASSERT_EQ(again.vxId, readerId);
    ++expected;
  }
  // The sender keeps its own socket alive meanwhile.
  gint64 lastPing = 0;
  EXPECT_TRUE(runLoopUntil(
      [&] {
        if (g_get_monotonic_time() - lastPing > G_USEC_PER_SEC / 2) {
          lastPing = g_get_monotonic_time();
          sender.ws->send(Json{{"t", "ping"}});
        }
        return openSocketsOf(server.pid()) == expected;
      },
      std::chrono::seconds(30)))
      << openSocketsOf(server.pid()) << " sockets, expected " << expected;
  EXPECT_TRUE(sender.ws->roundTrip());
}

// The server in this process, with a queue bound far above what the kernel
// buffers hold: the write to the reader stays pending, so the close frame
// can never be sent and only the server's own cut ends the socket.
TEST(StalledReader, ASocketWhoseWriteNeverEndsIsCutWhenReplaced) {
  server::ServerConfig config;
  config.limits.maxQueuedBytes = 64 * 1024 * 1024;
  config.limits.messagesPerSecond = 100000;
  InProcessServer server(config);
  const std::string url = server.url();
  const int port = std::stoi(url.substr(url.rfind(':') + 1, url.find('/', url.rfind(':')) - url.rfind(':') - 1));
  Device sender;
  sender.join(url);
  const int before = openSocketsOf(getpid());

  StalledReader reader;
  reader.open(port);
  reader.send(registerFrame(randomPubkey(), std::nullopt));
  const Json registered = reader.readOne();
  ASSERT_EQ(registered["t"], "registered");
  const std::string readerId = registered["vx_id"];
  reader.send(Json{{"t", "connect"}, {"req", "r1"}, {"host_id", sender.vxId}});
  ASSERT_TRUE(sender.ws->nextOf("incoming"));
  sender.ws->send(
      Json{{"t", "answer"}, {"req", "r1"}, {"accepted", true}, {"rights", Json::array()}, {"reason", nullptr}});
  // 12 MB: more than the kernel holds for a reader that reads nothing.
  const std::string sdp(60 * 1024, 'v');
  for (int i = 0; i < 200; ++i) sender.ws->send(Json{{"t", "sdp"}, {"req", "r1"}, {"to", readerId}, {"sdp", sdp}});
  ASSERT_TRUE(sender.ws->roundTrip(std::chrono::seconds(30)));
  // The reader's own socket and the server's end of it.
  ASSERT_EQ(openSocketsOf(getpid()), before + 2);

  Device again;
  again.join(url, registered["device_token"].get<std::string>());
  ASSERT_EQ(again.vxId, readerId);
  // Left: the reader's own socket, and both ends of the replacement's.
  EXPECT_TRUE(runLoopUntil([&] { return openSocketsOf(getpid()) == before + 3; }, std::chrono::seconds(30)))
      << openSocketsOf(getpid()) << " sockets, expected " << before + 3;
  EXPECT_TRUE(sender.ws->roundTrip());
}

INSTANTIATE_TEST_SUITE_P(Closes, StalledReaderTest, ::testing::Values(Case{"replaced", true}, Case{"timed_out", false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vx::test
