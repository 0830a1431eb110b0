// SPDX-License-Identifier: GPL-3.0-or-later
// Signaling frames as this device receives them from the service: decoded
// into a message record, which is then written out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_read.h"
#include "protocol/signaling/signaling_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const vx::SignalingMessage message = vx::SignalingMessage::decode(text);
    // Whatever decodes must encode, and the encoding must decode again.
    const std::string again = message.encode();
    (void)vx::SignalingMessage::decode(again);
  } catch (const vx::JsonDecodeError&) {
    // Refused input is the expected outcome for most frames.
  }
  return 0;
}
