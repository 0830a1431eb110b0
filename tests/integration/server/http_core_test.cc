// SPDX-License-Identifier: GPL-3.0-or-later
// The network core's HTTP side over raw sockets against the server binary:
// limits that apply before a body is read (a declared body over the limit is
// refused at once, a chunked body that grows past it while it is read), a
// kept-alive connection serving several requests, headers over their limit,
// and an upgrade to a path that is not the signaling WebSocket.
#include <gtest/gtest.h>

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/json.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

class HttpCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start({"--db=" + dir.file("v.db")}));
    const std::string url = server.baseUrl();  // http://127.0.0.1:PORT
    port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  // Writes raw text and reads one answer.
  http::response<http::string_body> exchange(const std::string& raw) {
    asio::write(socket, asio::buffer(raw));
    return read();
  }
  http::response<http::string_body> read() {
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return res;
  }

  TempDir dir;
  ServerProcess server;
  unsigned short port = 0;
  asio::io_context io;
  tcp::socket socket{io};
  beast::flat_buffer buffer;
};

TEST_F(HttpCoreTest, DeclaredBodyOverTheLimitIsRefusedBeforeItIsSent) {
  // Only the headers go out: the answer must come without the body.
  const auto res = exchange(
      "POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 70000\r\n\r\n");
  EXPECT_EQ(res.result_int(), 413);
  EXPECT_EQ(Json::parse(res.body())["code"], "too_large");
  EXPECT_FALSE(res.keep_alive());
}

TEST_F(HttpCoreTest, ChunkedBodyGrowingPastTheLimitIsRefused) {
  std::string raw = "POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string chunk(8192, 'x');
  for (int i = 0; i < 9; ++i) raw += "2000\r\n" + chunk + "\r\n";  // 72 KiB in all
  raw += "0\r\n\r\n";
  const auto res = exchange(raw);
  EXPECT_EQ(res.result_int(), 413);
  EXPECT_EQ(Json::parse(res.body())["code"], "too_large");
}

TEST_F(HttpCoreTest, KeptAliveConnectionServesRequestsInTurn) {
  for (int i = 0; i < 3; ++i) {
    const auto res = exchange("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(res.result_int(), 200) << i;
    EXPECT_EQ(res.body(), R"({"status":"ok"})") << i;
    EXPECT_TRUE(res.keep_alive()) << i;
    EXPECT_EQ(res[http::field::server], "vexel-server");
  }
  const auto missing = exchange("GET /v1/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(missing.result_int(), 404);
  EXPECT_EQ(Json::parse(missing.body())["code"], "not_found");
}

TEST_F(HttpCoreTest, OversizedHeadersAndStrayUpgradesAreRefused) {
  const auto big = exchange("GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n");
  EXPECT_EQ(big.result_int(), 431);

  tcp::socket second(io);
  second.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(second, asio::buffer(std::string("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\n"
                                               "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")));
  http::response<http::string_body> res;
  beast::flat_buffer b;
  http::read(second, b, res);
  EXPECT_EQ(res.result_int(), 404);
}

}  // namespace
}  // namespace vx::test
