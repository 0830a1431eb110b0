// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_web_socket_channel.h"

namespace vx::test {

void FakeWebSocketChannel::send(const std::string& text) {
  // A real channel drops frames once closed; recording them would hide a
  // client that keeps writing to a dead connection, so they are not kept.
  if (!isClosed_) sent_.push_back(text);
}

Task<void> FakeWebSocketChannel::close(int code, std::string reason) {
  if (!isClosed_) {
    closedLocally_ = true;
    pushClose(code, std::move(reason));
  }
  co_return;
}

void FakeWebSocketChannel::pushError(const std::string& message) {
  if (isClosed_) return;
  errors_.emit(WebSocketError(message));
  pushClose();
}

void FakeWebSocketChannel::pushClose(std::optional<int> code, std::string reason) {
  if (isClosed_) return;
  isClosed_ = true;
  closeCode_ = code;
  if (code) closeReason_ = std::move(reason);
  closed_.emit(Unit{});
}

}  // namespace vx::test
