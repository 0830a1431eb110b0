// SPDX-License-Identifier: GPL-3.0-or-later
// A WebSocketChannel driven by a test: records every text sent and every
// close(), and lets the test deliver frames, errors and closes as the server
// would. Open from the start (sends are recorded at once). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/signaling/net/web_socket_channel.h"

namespace vx::test {

class FakeWebSocketChannel : public WebSocketChannel {
 public:
  explicit FakeWebSocketChannel(std::string url) : url_(std::move(url)) {}

  void send(const std::string& text) override;
  Task<void> close(int code, std::string reason) override;
  std::optional<int> closeCode() const override { return closeCode_; }
  std::optional<std::string> closeReason() const override { return closeReason_; }
  Stream<WebSocketFrame>& frames() override { return frames_; }
  Stream<WebSocketError>& errors() override { return errors_; }
  Stream<Unit>& closed() override { return closed_; }

  // What the test sees.
  const std::string& url() const { return url_; }
  const std::vector<std::string>& sent() const { return sent_; }
  bool isClosed() const { return isClosed_; }
  // True when close() was called by the user of the channel.
  bool closedLocally() const { return closedLocally_; }
  std::size_t listenerCount() const {
    return frames_.listenerCount() + errors_.listenerCount() + closed_.listenerCount();
  }

  // What the server does.
  void pushText(const std::string& text) { frames_.emit(WebSocketFrame{false, text}); }
  void pushBinary(const std::string& bytes) { frames_.emit(WebSocketFrame{true, bytes}); }
  // The connection breaks: an error, then the close.
  void pushError(const std::string& message);
  // The server closes the connection; no code means none was given.
  void pushClose(std::optional<int> code = std::nullopt, std::string reason = {});

 private:
  std::string url_;
  std::vector<std::string> sent_;
  bool isClosed_ = false;
  bool closedLocally_ = false;
  std::optional<int> closeCode_;
  std::optional<std::string> closeReason_;
  Stream<WebSocketFrame> frames_;
  Stream<WebSocketError> errors_;
  Stream<Unit> closed_;
};

}  // namespace vx::test
