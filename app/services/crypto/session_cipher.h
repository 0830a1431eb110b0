// SPDX-License-Identifier: GPL-3.0-or-later
// SessionCipher: the frame cipher of one session, owned by its session
// engine and shared by all of that session's data channels. Frames are
//   counter (8 bytes, big-endian) | direction (4 bytes, big-endian) |
//   ciphertext (as long as the plaintext) | Poly1305 tag (16 bytes)
// where the first 12 bytes are the ChaCha20-Poly1305 nonce. Both sides use
// the same key; the direction word (0 client, 1 host) keeps their nonces
// apart and the counter keeps each side's nonces unique. The cipher checks
// the tag; the order of frames on a channel is ReceivedFrames' business.
// Main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/services/crypto/crypto_primitives.h"

namespace vx {

// A frame that cannot be a frame at all (shorter than nonce plus tag).
class FrameFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SessionCipher {
 public:
  static constexpr std::uint32_t kClientDirection = 0;
  static constexpr std::uint32_t kHostDirection = 1;
  static constexpr std::size_t kHeaderSize = 8 + 4;
  static constexpr std::size_t kOverhead = kHeaderSize + crypto::kAeadTagSize;

  SessionCipher(const Key32& key, std::uint32_t direction);
  ~SessionCipher();
  SessionCipher(const SessionCipher&) = delete;
  SessionCipher& operator=(const SessionCipher&) = delete;

  // One frame under the next counter value.
  Bytes encrypt(ByteView plaintext);
  // The same without copying the plaintext: frame holds kHeaderSize bytes of
  // room, the plaintext, and crypto::kAeadTagSize bytes of room, and becomes
  // the frame. std::invalid_argument when it is shorter than kOverhead.
  void seal(Bytes& frame);
  Bytes encryptText(std::string_view text);
  // The plaintext; FrameFormatError("frame too short") below 28 bytes,
  // AuthenticationError when the tag does not verify.
  Bytes decrypt(ByteView frame) const;
  // As decrypt, and the plaintext must be well-formed UTF-8.
  std::string decryptText(ByteView frame) const;
  // A decrypted plaintext as text; FrameFormatError unless it is UTF-8.
  static std::string plaintextAsText(const Bytes& plain);

  // Ends the cipher: the counter goes back to 0 and the key is wiped, so a
  // forgotten reference can never encrypt again under reused nonces.
  void dispose();

  std::uint32_t direction() const { return direction_; }
  // Frames encrypted so far.
  std::uint64_t counter() const { return counter_; }

 private:
  Key32 key_;
  std::uint32_t direction_;
  std::uint64_t counter_ = 0;
  bool disposed_ = false;
};

}  // namespace vx
