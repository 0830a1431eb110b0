// SPDX-License-Identifier: GPL-3.0-or-later
// The standard primitives behind the session crypto, over OpenSSL 3 EVP:
// X25519 (RFC 7748), SHA-256, HMAC-SHA-256 (RFC 2104), HKDF-SHA-256
// (RFC 5869), ChaCha20-Poly1305 (RFC 8439) and the secure random source.
// Free functions without state; any thread. Library failures raise
// CryptoError, a tag that does not verify raises AuthenticationError; neither
// ever carries key material in its text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vx {

// The crypto library failed (bad key, no randomness, ...).
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An authenticated cipher's tag did not verify: wrong key, altered or
// truncated data.
class AuthenticationError : public std::runtime_error {
 public:
  AuthenticationError() : std::runtime_error("authentication failed") {}
};

namespace crypto {

inline ByteView view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes randomBytes(std::size_t n);

std::array<std::uint8_t, 32> sha256(ByteView data);
// Lower-case hexadecimal text of bytes.
std::string toHex(ByteView bytes);

Bytes hmacSha256(ByteView key, ByteView data);
Bytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length);

struct X25519KeyPair {
  Key32 privateKey{};
  Key32 publicKey{};
};
X25519KeyPair x25519Generate();
Key32 x25519PublicKey(const Key32& privateKey);
// Raises CryptoError for a peer key that yields the all-zero secret.
Key32 x25519SharedSecret(const Key32& privateKey, const Key32& peerPublicKey);

// ChaCha20-Poly1305 with a 12-byte nonce: seal gives ciphertext || 16-byte
// tag; open takes that and gives the plaintext or raises AuthenticationError.
inline constexpr std::size_t kAeadNonceSize = 12;
inline constexpr std::size_t kAeadTagSize = 16;
Bytes aeadSeal(const Key32& key, ByteView nonce, ByteView aad, ByteView plaintext);
// Seal without copies: data is encrypted where it lies and the tag written
// to tag (kAeadTagSize bytes).
void aeadSealInPlace(const Key32& key, ByteView nonce, ByteView aad, std::span<std::uint8_t> data,
                     std::span<std::uint8_t> tag);
Bytes aeadOpen(const Key32& key, ByteView nonce, ByteView aad, ByteView sealed);

}  // namespace crypto
}  // namespace vx
