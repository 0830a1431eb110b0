// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/received_frames.h"

namespace vx {
namespace {

std::uint64_t readBigEndian(ByteView bytes, std::size_t offset, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | bytes[offset + i];
  return v;
}

}  // namespace

Bytes ReceivedFrames::open(const SessionCipher& cipher, ByteView frame) {
  Bytes plain = cipher.decrypt(frame);  // the tag first: only authentic frames count
  // Reading at these offsets stays in range because decrypt has already refused frames under 28
  // bytes.
  const auto direction = static_cast<std::uint32_t>(readBigEndian(frame, 8, 4));
  if (direction == cipher.direction()) throw FrameReplayError("frame carries this side's own direction");
  const std::uint64_t counter = readBigEndian(frame, 0, 8);
  // Gaps are fine, going back is not: after 7, 9 is accepted and 8 is then refused.
  if (last_ && counter <= *last_)
    throw FrameReplayError("frame counter " + std::to_string(counter) + " not above " + std::to_string(*last_));
  last_ = counter;
  return plain;
}

std::string ReceivedFrames::openText(const SessionCipher& cipher, ByteView frame) {
  return SessionCipher::plaintextAsText(open(cipher, frame));
}

}  // namespace vx
