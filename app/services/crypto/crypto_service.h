// SPDX-License-Identifier: GPL-3.0-or-later
// CryptoService: the stateless crypto operations of the application. It
// makes the device's long-term X25519 key pair, proves knowledge of a
// password with an HMAC over the request nonce (the password itself never
// travels), derives each session's key and frame cipher, computes the
// verification code both users compare, and offers the SHA-256 digests
// behind the hardware fingerprint and the permanent-password hash. One
// instance serves the whole application. The operations are quick CPU work
// and therefore plain calls; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/models/device_key_pair.h"
#include "app/services/crypto/crypto_primitives.h"
#include "app/services/crypto/session_cipher.h"

namespace vx {

class CryptoService {
 public:
  static constexpr std::size_t kNonceSize = 16;
  // Fixed for every installation: both peers must put the same text into
  // the key derivation.
  static constexpr std::string_view kSessionLabel = "vexel-session-key1";

  // A fresh X25519 key pair (raw 32-byte private and public keys).
  DeviceKeyPair generateDeviceKeyPair() const;

  // 16 bytes from the secure random source.
  Bytes randomNonce() const;

  // HMAC-SHA-256 keyed with SHA-256(password) over nonce | hostId | clientId.
  Bytes proof(std::string_view clientId, std::string_view hostId, ByteView nonce, std::string_view password) const;
  // The same with the password's SHA-256 given (the stored permanent-password hash).
  Bytes proofFromKeyHash(std::string_view clientId, std::string_view hostId, ByteView keyHash, ByteView nonce) const;
  bool verifyProof(ByteView proof, std::string_view clientId, std::string_view hostId, ByteView nonce,
                   std::string_view password) const;

  // Equal lengths and equal bytes, in time that depends only on the length.
  static bool constantTimeEquals(ByteView a, ByteView b);
  // Pairs of hexadecimal digits to bytes (a trailing odd digit is ignored);
  // std::invalid_argument on a pair that is not hexadecimal.
  static Bytes hexToBytes(std::string_view text);
  // Lower-case hexadecimal SHA-256 (64 characters).
  static std::string sha256Hex(ByteView bytes);
  static std::string sha256Hex(std::string_view text) { return sha256Hex(crypto::view(text)); }

  // SHA-256 hex of "vx-fp-v1" + platform + machineId.
  std::string hardwareFingerprint(std::string_view platform, std::string_view machineId) const;

  // The verification code: eight groups of four digits from
  // SHA-256(clientPublicKey | hostPublicKey), 39 characters.
  std::string fingerprint(ByteView clientPublicKey, ByteView hostPublicKey) const;

  // The session's frame cipher. Both peers get the same key whichever of them
  // is local: the IDs go into the derivation in sorted order. Direction 0 for
  // the client, 1 for the host.
  std::unique_ptr<SessionCipher> deriveSessionCipher(bool isClient, const DeviceKeyPair& keyPair,
                                                     std::string_view localId, std::string_view remoteId,
                                                     ByteView remotePublicKey, ByteView nonce) const;
};

}  // namespace vx
