// SPDX-License-Identifier: GPL-3.0-or-later
// The libsoup WebSocket channel against a libsoup WebSocket server on
// loopback, in the same process and main loop.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Echoes text frames back, and obeys a few commands: "close:<code>:<reason>"
// closes from the server side, "big:<n>" answers with n bytes of text,
// "binary" answers with a binary frame.
class EchoServer {
 public:
  // Listens on port 0, so the system picks a free port, which is then read back from the first
  // URI. A failure is reported with ADD_FAILURE because the fatal ASSERT macros return from the
  // function and cannot be used in a constructor. In that case port_ stays 0.
  EchoServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_websocket_handler(server_, "/v1/ws", nullptr, nullptr, &EchoServer::onConnection, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the URIs in it, so both are freed here.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // The signal handlers carry this as their data. They are disconnected before the reference is
  // dropped, so a connection that someone else still holds cannot call into a destroyed server.
  ~EchoServer() {
    for (auto* c : connections_) {
      g_signal_handlers_disconnect_by_data(c, this);
      g_object_unref(c);
    }
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  std::string url(const std::string& path = "/v1/ws") const { return "ws://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::size_t connectionCount() const { return connections_.size(); }

 private:
  // Static because libsoup calls it as a plain C function; the server object comes back through
  // the user data pointer given at registration.
  static void onConnection(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* conn, gpointer self) {
    auto* server = static_cast<EchoServer*>(self);
    // The server lets go of the connection when this handler returns.
    server->connections_.push_back(static_cast<SoupWebsocketConnection*>(g_object_ref(conn)));
    g_signal_connect(conn, "message", G_CALLBACK(&EchoServer::onMessage), self);
  }
  // Commands are recognised before the echo, so a command is never echoed. The frame type is
  // checked only for the echo: a binary frame that matches no command gets no answer.
  static void onMessage(SoupWebsocketConnection* conn, gint type, GBytes* message, gpointer) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(message, &size));
    std::string text(data, size);
    if (text.rfind("close:", 0) == 0) {
      // In "close:4001:maintenance" the search starts at 6, just after the prefix, and finds the
      // second colon at 10. Characters 6 to 9 give the code 4001, and the rest from 11 is the
      // reason.
      const auto colon = text.find(':', 6);
      const int code = std::stoi(text.substr(6, colon - 6));
      soup_websocket_connection_close(conn, static_cast<gushort>(code), text.substr(colon + 1).c_str());
    } else if (text.rfind("big:", 0) == 0) {
      soup_websocket_connection_send_text(conn, std::string(std::stoul(text.substr(4)), 'x').c_str());
    } else if (text == "binary") {
      // The zero in the middle shows that the frame is carried by its length, 3, and not cut at
      // the first zero byte.
      const char bytes[] = {1, 0, 2};
      soup_websocket_connection_send_binary(conn, bytes, sizeof bytes);
    } else if (type == SOUP_WEBSOCKET_DATA_TEXT) {
      soup_websocket_connection_send_text(conn, text.c_str());
    }
  }

  SoupServer* server_;
  int port_ = 0;
  std::vector<SoupWebsocketConnection*> connections_;
};

// Everything a channel reported, in order.
struct Recorder {
  // Text is shortened to 40 characters in events, which keeps failure output readable, while sizes
  // holds the full length of each frame. The tests attach a recorder right after connect() and
  // before the loop runs, so no event is missed.
  explicit Recorder(WebSocketChannel& ch)
      : frames(ch.frames().listen([this](const WebSocketFrame& f) {
          events.push_back(f.binary ? "binary:" + std::to_string(f.data.size()) : "text:" + f.data.substr(0, 40));
          sizes.push_back(f.data.size());
        })),
        errors(ch.errors().listen(
            [this](const WebSocketError& e) { events.push_back(std::string("error:") + e.what()); })),
        closed(ch.closed().listen([this](const Unit&) { events.push_back("closed"); })) {}
  bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
  std::vector<std::string> events;
  std::vector<std::size_t> sizes;
  // Declared last, so the listeners start after both lists exist and stop before they are
  // destroyed.
  Subscription frames, errors, closed;
};

class SoupWebSocketTest : public ::testing::Test {
 protected:
  EchoServer server;
  SoupWebSocketConnector connector;
};

TEST_F(SoupWebSocketTest, FramesSentWhileOpeningGoOutInOrderOnceOpen) {
  auto ch = connector.connect(server.url());
  Recorder rec(*ch);
  // The loop has not run since connect(), so the handshake cannot be complete and both frames have
  // to wait in the channel. The third frame below takes the other path, over an open connection.
  ch->send("one");
  ch->send("two");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.events.size() >= 2; }));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"text:one", "text:two"}));
  ch->send("three");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.events.size() >= 3; }));
  EXPECT_EQ(rec.events[2], "text:three");
}

TEST_F(SoupWebSocketTest, ReceivesMessagesLargerThanLibsoupsDefaultLimitAndBinaryFrames) {
  auto ch = connector.connect(server.url());
  Recorder rec(*ch);
  // libsoup accepts 128 KiB (131072 bytes) per incoming message by default, so 300000 bytes arrive
  // only if the channel raises that limit.
  ch->send("big:300000");
  ch->send("binary");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.events.size() >= 2; }));
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0], "text:" + std::string(40, 'x'));
  EXPECT_EQ(rec.sizes, (std::vector<std::size_t>{300000u, 3u}));
  EXPECT_EQ(rec.events[1], "binary:3");
  EXPECT_FALSE(rec.has("closed"));
}

TEST_F(SoupWebSocketTest, ServerCloseEndsTheChannelWithItsCodeAndReason) {
  auto ch = connector.connect(server.url());
  Recorder rec(*ch);
  ch->send("close:4001:maintenance");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.has("closed"); }));
  // No error is reported: a close by the server is a normal end, and its details are read from the
  // channel afterwards.
  EXPECT_EQ(rec.events, std::vector<std::string>{"closed"});
  EXPECT_EQ(ch->closeCode(), 4001);
  EXPECT_EQ(ch->closeReason(), "maintenance");
  ch->send("after close is dropped");
  test::runLoopFor(50ms);
  EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(SoupWebSocketTest, LocalCloseCompletesOnceTheConnectionIsClosed) {
  auto ch = connector.connect(server.url());
  Recorder rec(*ch);
  ch->send("ping");
  // The echo proves that the connection is open, so the close below goes through the closing
  // handshake instead of abandoning an opening.
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.has("text:ping"); }));
  auto closing = ch->close(kWebSocketCloseNormal, "bye");
  test::await(closing);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"text:ping", "closed"}));
  EXPECT_EQ(ch->closeCode(), kWebSocketCloseNormal) << "the server answers the close";
  auto again = ch->close(kWebSocketCloseNormal, "");
  test::await(again);
  EXPECT_EQ(rec.events.size(), 2u) << "closed fires once";
}

TEST_F(SoupWebSocketTest, RefusedConnectionReportsAnErrorThenTheEnd) {
  int port = 0;
  {
    EchoServer gone;
    // The server is destroyed at the end of this block, which leaves a port number that was valid
    // a moment ago and now has no listener.
    port = gone.port();
  }
  auto ch = connector.connect("ws://127.0.0.1:" + std::to_string(port) + "/v1/ws");
  Recorder rec(*ch);
  ch->send("queued");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.has("closed"); }));
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0].rfind("error:", 0), 0u) << rec.events[0];
  EXPECT_EQ(rec.events[1], "closed");
  // No close frame was ever received, so there is no code to report.
  EXPECT_FALSE(ch->closeCode());
}

TEST_F(SoupWebSocketTest, HandshakeOnAPathWithoutWebSocketFails) {
  // The server is running and accepts the connection, but its WebSocket handler is registered for
  // /v1/ws only. The upgrade is therefore refused, and the channel ends as it does for a refused
  // connection: one error, then closed.
  auto ch = connector.connect(server.url("/elsewhere"));
  Recorder rec(*ch);
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.has("closed"); }));
  EXPECT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0].rfind("error:", 0), 0u);
}

TEST_F(SoupWebSocketTest, CloseWhileOpeningAbandonsTheHandshakeQuietly) {
  auto ch = connector.connect(server.url());
  Recorder rec(*ch);
  ch->send("never sent");
  // Called before the loop has run, so the handshake is still pending. The extra 100 ms afterwards
  // would reveal a late error or the queued frame; closed has to remain the only event.
  auto closing = ch->close(kWebSocketCloseNormal, "");
  test::await(closing);
  test::runLoopFor(100ms);
  EXPECT_EQ(rec.events, std::vector<std::string>{"closed"});
}

TEST_F(SoupWebSocketTest, DroppingTheChannelMidHandshakeOrWhileOpenIsSafe) {
  {
    // Destroyed at the end of this block with its handshake still under way, before the loop has
    // run.
    auto opening = connector.connect(server.url());
  }
  auto open = connector.connect(server.url());
  Recorder rec(*open);
  open->send("x");
  ASSERT_TRUE(test::runLoopUntil([&] { return rec.has("text:x"); }));
  // The recorder still holds its subscriptions at this point, so they outlive the test's hold on
  // the channel. There is no value to compare: the test passes if the loop below runs without a
  // crash.
  open.reset();
  test::runLoopFor(200ms);  // late callbacks find the channels gone
  SUCCEED();
}

}  // namespace
}  // namespace vx
