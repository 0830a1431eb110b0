// SPDX-License-Identifier: GPL-3.0-or-later
// ReceivedFrames: the frames one data channel has accepted from the peer.
// The peer's frame counter runs across all of its channels, so on any one
// channel its frames carry strictly increasing counters. A frame whose tag
// verifies but whose counter is not above the last one accepted here is a
// replay (or was reordered by whoever sits on the path) and is refused; so
// is a frame that carries this side's own direction word, which can only be
// one of this side's frames sent back to it. Checked after the tag, so a
// forged frame never moves the counter. One instance per channel; main
// thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/crypto/session_cipher.h"

namespace vx {

// A frame that authenticates but must not be accepted again.
class FrameReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReceivedFrames {
 public:
  // The plaintext of a frame from the peer. Raises what the cipher raises
  // (FrameFormatError, AuthenticationError) and FrameReplayError.
  Bytes open(const SessionCipher& cipher, ByteView frame);
  // As open(); the plaintext must be well-formed UTF-8 (FrameFormatError).
  std::string openText(const SessionCipher& cipher, ByteView frame);

  // The counter of the last frame accepted; nothing before the first.
  const std::optional<std::uint64_t>& lastCounter() const { return last_; }

 private:
  std::optional<std::uint64_t> last_;
};

}  // namespace vx
