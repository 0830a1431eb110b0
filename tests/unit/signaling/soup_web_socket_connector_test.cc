// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/signaling/net/soup_web_socket_connector.h"

namespace vx {
namespace {

// Pins down which URLs the signaling connector accepts: wss with a host, and plain ws when that
// host is localhost or a loopback address. checkUrl is tested directly and has to throw
// WebSocketError for everything else, then connect is shown to make the same refusal itself.
TEST(SoupWebSocketConnector, AllowsPlainWsOnlyToLoopbackHosts) {
  const std::vector<std::string> allowed = {
      "wss://signal.example.com/v1/ws", "wss://203.0.113.5:8443/v1/ws", "ws://127.0.0.1:8787/v1/ws",
      "ws://127.1.2.3/v1/ws",           "ws://localhost:8787/v1/ws",    "ws://LOCALHOST/v1/ws",
      "ws://[::1]:8787/v1/ws",
  };
  for (const auto& url : allowed) {
    EXPECT_NO_THROW(SoupWebSocketConnector::checkUrl(url)) << url;
  }
  // The localhost.example.com entry catches a check by prefix, and the IPv4-mapped one a check
  // that takes any bracketed host for loopback.
  const std::vector<std::string> refused = {
      "ws://signal.example.com/v1/ws",  // plain text off the machine
      "ws://192.168.1.10:8787/v1/ws",
      "ws://localhost.example.com/v1/ws",
      "ws://[::ffff:10.0.0.1]/v1/ws",
      "http://127.0.0.1/v1/ws",  // not a WebSocket URL
      "https://signal.example.com/v1/ws",
      "wss:///v1/ws",  // no host
      "not a url",
      "",
  };
  for (const auto& url : refused) {
    EXPECT_THROW(SoupWebSocketConnector::checkUrl(url), WebSocketError) << url;
  }
}

TEST(SoupWebSocketConnector, ConnectRefusesAForbiddenUrlBeforeOpeningAnything) {
  SoupWebSocketConnector connector;
  // The test runs no event loop, so the exception has to come out of the call itself.
  EXPECT_THROW(connector.connect("ws://signal.example.com/v1/ws"), WebSocketError);
}

}  // namespace
}  // namespace vx
