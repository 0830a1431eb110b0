// SPDX-License-Identifier: GPL-3.0-or-later
// A WebSocketConnector for tests: every connect() makes a FakeWebSocketChannel
// that the test can reach through channels()/last(); can be told to refuse
// the next connections by throwing, as a connector does for a bad URL.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/signaling/net/web_socket_connector.h"
#include "tests/support/fake_web_socket_channel.h"

namespace vx::test {

class FakeWebSocketConnector : public WebSocketConnector {
 public:
  std::shared_ptr<WebSocketChannel> connect(const std::string& url) override;

  // Every channel opened so far, oldest first.
  const std::vector<std::shared_ptr<FakeWebSocketChannel>>& channels() const { return channels_; }
  FakeWebSocketChannel& last() const { return *channels_.back(); }
  std::size_t connectCount() const { return channels_.size() + refused_; }

  // While set, connect() throws WebSocketError with this text.
  void refuseWith(std::optional<std::string> error) { refuseWith_ = std::move(error); }

 private:
  std::vector<std::shared_ptr<FakeWebSocketChannel>> channels_;
  std::optional<std::string> refuseWith_;
  std::size_t refused_ = 0;
};

}  // namespace vx::test
