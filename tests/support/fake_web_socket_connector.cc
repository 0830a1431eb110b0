// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_web_socket_connector.h"

namespace vx::test {

// Makes one fake channel per accepted URL and keeps it for the test; a refused call is counted but
// leaves no channel.
std::shared_ptr<WebSocketChannel> FakeWebSocketConnector::connect(const std::string& url) {
  if (refuseWith_) {
    ++refused_;
    throw WebSocketError(*refuseWith_);
  }
  channels_.push_back(std::make_shared<FakeWebSocketChannel>(url));
  return channels_.back();
}

}  // namespace vx::test
