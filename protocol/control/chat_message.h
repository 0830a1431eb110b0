// SPDX-License-Identifier: GPL-3.0-or-later
// ChatMessage: one message of a session's chat, as kept by the control
// channel. No time is kept: the sender's clock is not trusted for ordering
// and the list is already in arrival order. Plain value; any thread.
#pragma once

#include <string>

namespace vx {

struct ChatMessage {
  std::string text;
  // Written on this device.
  bool mine = false;

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

}  // namespace vx
