// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/session_cipher.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace vx {

SessionCipher::SessionCipher(const Key32& key, std::uint32_t direction) : key_(key), direction_(direction) {}

SessionCipher::~SessionCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

Bytes SessionCipher::encrypt(ByteView plaintext) {
  Bytes frame(kOverhead + plaintext.size());
  std::copy(plaintext.begin(), plaintext.end(), frame.begin() + kHeaderSize);
  seal(frame);
  return frame;
}

void SessionCipher::seal(Bytes& frame) {
  if (disposed_) throw std::logic_error("session cipher used after dispose");
  if (frame.size() < kOverhead) throw std::invalid_argument("frame has no room for the cipher");
  // The value is spent before sealing, so a seal that throws cannot lead to its reuse.
  const std::uint64_t c = counter_++;
  // Highest byte first: counter 258 is written as six zero bytes, then 1 and 2.
  for (int i = 0; i < 8; ++i) frame[i] = static_cast<std::uint8_t>(c >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<std::uint8_t>(direction_ >> (24 - 8 * i));
  const std::span<std::uint8_t> whole(frame);
  const std::size_t plain = frame.size() - kOverhead;
  crypto::aeadSealInPlace(key_, whole.first(kHeaderSize), {}, whole.subspan(kHeaderSize, plain),
                          whole.subspan(kHeaderSize + plain));
}

Bytes SessionCipher::encryptText(std::string_view text) { return encrypt(crypto::view(text)); }

Bytes SessionCipher::decrypt(ByteView frame) const {
  if (disposed_) throw std::logic_error("session cipher used after dispose");
  if (frame.size() < kOverhead) throw FrameFormatError("frame too short");
  // No associated data is needed for the header: it is the nonce, so altering it makes the tag
  // fail.
  return crypto::aeadOpen(key_, frame.first(crypto::kAeadNonceSize), {}, frame.subspan(crypto::kAeadNonceSize));
}

std::string SessionCipher::decryptText(ByteView frame) const { return plaintextAsText(decrypt(frame)); }

std::string SessionCipher::plaintextAsText(const Bytes& plain) {
  std::string text(plain.begin(), plain.end());
  if (!utf8::isValid(text)) throw FrameFormatError("frame is not valid UTF-8 text");
  return text;
}

// Later seal and decrypt calls throw std::logic_error instead of working with the zeroed key.
void SessionCipher::dispose() {
  counter_ = 0;
  disposed_ = true;
  OPENSSL_cleanse(key_.data(), key_.size());
}

}  // namespace vx
