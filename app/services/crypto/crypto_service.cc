// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/crypto_service.h"

#include <cstdio>
#include <stdexcept>

#include "app/services/crypto/openssl_handles.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vx {

// Builds the application's identity and session operations from the crypto primitives. Passwords
// become SHA-256 keys for an HMAC proof, which the verifying side recomputes and compares in
// constant time. Key agreement feeds HKDF, whose output keys the frame cipher. Both peers must
// assemble the same bytes in the same order, so changing a label, a field order or a length here
// breaks agreement with peers that still use the old form.
static_assert(CryptoService::kSessionLabel.size() == 18);

namespace {

void append(Bytes& out, ByteView part) { out.insert(out.end(), part.begin(), part.end()); }

}  // namespace

DeviceKeyPair CryptoService::generateDeviceKeyPair() const {
  auto fresh = crypto::x25519Generate();
  // Declared after the key it covers, so it is destroyed first, while that memory still exists.
  // The returned pair holds its own copy of the private key, which is the caller's to protect.
  ossl::ScopedCleanse wipe(fresh.privateKey);
  DeviceKeyPair pair;
  pair.privateKey = fresh.privateKey;
  pair.publicKey = fresh.publicKey;
  return pair;
}

Bytes CryptoService::randomNonce() const { return crypto::randomBytes(kNonceSize); }

Bytes CryptoService::proof(std::string_view clientId, std::string_view hostId, ByteView nonce,
                           std::string_view password) const {
  auto keyHash = crypto::sha256(crypto::view(password));
  ossl::ScopedCleanse wipe(keyHash);
  return proofFromKeyHash(clientId, hostId, keyHash, nonce);
}

Bytes CryptoService::proofFromKeyHash(std::string_view clientId, std::string_view hostId, ByteView keyHash,
                                      ByteView nonce) const {
  Bytes message;
  message.reserve(nonce.size() + hostId.size() + clientId.size());
  // The message is nonce, host, client, although the parameters name the client first. The fields
  // are joined without separators or lengths.
  append(message, nonce);
  append(message, crypto::view(hostId));
  append(message, crypto::view(clientId));
  return crypto::hmacSha256(keyHash, message);
}

bool CryptoService::verifyProof(ByteView proofBytes, std::string_view clientId, std::string_view hostId, ByteView nonce,
                                std::string_view password) const {
  return constantTimeEquals(proof(clientId, hostId, nonce, password), proofBytes);
}

bool CryptoService::constantTimeEquals(ByteView a, ByteView b) {
  // Only the length can end the comparison early; a proof of the wrong size is simply unequal.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Bytes CryptoService::hexToBytes(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  // Stops when no full pair is left: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = text::hexDigitValue(text[i]);
    const int lo = text::hexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("not a hexadecimal digit pair");
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::string CryptoService::sha256Hex(ByteView bytes) { return crypto::toHex(crypto::sha256(bytes)); }

std::string CryptoService::hardwareFingerprint(std::string_view platform, std::string_view machineId) const {
  std::string text = "vx-fp-v1";
  text += platform;
  text += machineId;
  return sha256Hex(text);
}

std::string CryptoService::fingerprint(ByteView clientPublicKey, ByteView hostPublicKey) const {
  Bytes both;
  append(both, clientPublicKey);
  append(both, hostPublicKey);
  const auto d = crypto::sha256(both);
  std::string code;
  for (int i = 0; i < 8; ++i) {
    // Joins two digest bytes, high byte first, and keeps the last four decimal digits: 0x30 and
    // 0x39 make 12345, shown as 2345, while 7 is padded to 0007. Eight groups use the first 16 of
    // the 32 bytes.
    const unsigned v = d[2 * i] * 256u + d[2 * i + 1];
    char group[8];
    std::snprintf(group, sizeof group, "%04u", v % 10000);
    if (i > 0) code.push_back(' ');
    code += group;
  }
  return code;
}

std::unique_ptr<SessionCipher> CryptoService::deriveSessionCipher(bool isClient, const DeviceKeyPair& keyPair,
                                                                  std::string_view localId, std::string_view remoteId,
                                                                  ByteView remotePublicKey, ByteView nonce) const {
  // Checked before the copy, which would otherwise overrun the 32-byte array or leave part of it
  // zero.
  if (remotePublicKey.size() != 32) throw CryptoError("remote public key must be 32 bytes");
  Key32 peer{};
  std::copy(remotePublicKey.begin(), remotePublicKey.end(), peer.begin());
  Key32 shared = crypto::x25519SharedSecret(keyPair.privateKey, peer);
  ossl::ScopedCleanse wipeShared(shared);

  // With IDs a and b, the device that is b finds the remote ID smaller and puts it first, while
  // the device that is a puts its own first, so both append "ab". Equal IDs give the same text
  // either way.
  const bool localFirst = !utf8::lessByUtf16(remoteId, localId);
  std::string info(kSessionLabel);
  info += localFirst ? localId : remoteId;
  info += localFirst ? remoteId : localId;

  // The nonce serves as the salt, so the same two devices get a different key for each new nonce.
  Bytes derived = crypto::hkdfSha256(shared, nonce, crypto::view(info), 32);
  ossl::ScopedCleanse wipeDerived(derived);
  Key32 key{};
  std::copy(derived.begin(), derived.end(), key.begin());
  ossl::ScopedCleanse wipeKey(key);
  // Both peers hold the same key; the direction value is what tells their two ciphers apart.
  return std::make_unique<SessionCipher>(key,
                                         isClient ? SessionCipher::kClientDirection : SessionCipher::kHostDirection);
}

}  // namespace vx
