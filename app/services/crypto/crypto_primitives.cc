// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/crypto_primitives.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

#include "app/services/crypto/openssl_handles.h"

namespace vx::crypto {

namespace {

// The library's own reason for the last failure, for the log and the caller.
[[noreturn]] void fail(const char* step) {
  // Needs to run right after the failing call, since the reason is read from OpenSSL's per-thread
  // error queue.
  std::string what = std::string(step) + " failed";
  // Takes the oldest queued error, usually the root cause; zero means the queue is empty and only
  // the step is named.
  if (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    what += ": ";
    what += buf;
  }
  // Drops the remaining entries so that they cannot be reported as the reason for a later,
  // unrelated failure.
  ERR_clear_error();
  throw CryptoError(what);
}

void check(int rc, const char* step) {
  // OpenSSL signals failure with 0 or a negative number, so testing for zero alone would let -1
  // through.
  if (rc <= 0) fail(step);
}

// The cipher and random calls take int lengths; a larger size would be cut or turn negative in a
// plain cast, so anything above INT_MAX throws.
int intLength(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX)) throw CryptoError("input too large");
  return static_cast<int>(n);
}

// Some OpenSSL calls take a non-const pointer even for input. Use this only for arguments the
// library just reads.
unsigned char* mut(ByteView v) { return const_cast<unsigned char*>(v.data()); }

ossl::Pkey rawPrivateKey(const Key32& privateKey) {
  ossl::Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.data(), privateKey.size()));
  if (!key) fail("x25519 private key");
  return key;
}

Key32 rawPublicOf(EVP_PKEY* key) {
  Key32 out{};
  // Goes in as the capacity of the buffer and comes back as the number of bytes written, hence the
  // check afterwards.
  std::size_t len = out.size();
  check(EVP_PKEY_get_raw_public_key(key, out.data(), &len), "x25519 public key");
  if (len != out.size()) throw CryptoError("x25519 public key has the wrong size");
  return out;
}

}  // namespace

Bytes randomBytes(std::size_t n) {
  Bytes out(n);
  if (n > 0) check(RAND_bytes(out.data(), intLength(n)), "random bytes");
  return out;
}

std::array<std::uint8_t, 32> sha256(ByteView data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  ossl::MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) fail("sha-256");
  check(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), "sha-256");
  check(EVP_DigestUpdate(ctx.get(), data.data(), data.size()), "sha-256");
  check(EVP_DigestFinal_ex(ctx.get(), out.data(), &len), "sha-256");
  return out;
}

std::string toHex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The high half goes first: 0xaf gives index 10, then 15, and so "af".
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

Bytes hmacSha256(ByteView key, ByteView data) {
  ossl::Mac mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
  if (!mac) fail("hmac");
  ossl::MacCtx ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) fail("hmac");
  // The parameter stores a pointer to this array, not a copy, so the array has to live until the
  // init call has read it. Size 0 makes OpenSSL measure the string itself.
  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  // An empty key still needs a non-null pointer, or the MAC reports "no key".
  static const unsigned char kEmpty = 0;
  check(EVP_MAC_init(ctx.get(), key.empty() ? &kEmpty : key.data(), key.size(), params), "hmac");
  check(EVP_MAC_update(ctx.get(), data.data(), data.size()), "hmac");
  // Sized for the largest digest, 64 bytes, then cut to the length reported, which is 32 for
  // SHA-256.
  Bytes out(EVP_MAX_MD_SIZE);
  std::size_t len = 0;
  check(EVP_MAC_final(ctx.get(), out.data(), &len, out.size()), "hmac");
  out.resize(len);
  return out;
}

Bytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length) {
  ossl::Kdf kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  if (!kdf) fail("hkdf");
  ossl::KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) fail("hkdf");
  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  // Room for the fullest case: digest, key, salt, info and the end marker. Another parameter needs
  // a larger array.
  OSSL_PARAM params[5];
  OSSL_PARAM* p = params;
  *p++ = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mut(ikm), ikm.size());
  // An absent salt is the all-zero salt of hash length, as HKDF defines it.
  if (!salt.empty()) *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mut(salt), salt.size());
  if (!info.empty()) *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mut(info), info.size());
  *p = OSSL_PARAM_construct_end();
  Bytes out(length);
  // Runs extract and expand in one call. HKDF can give at most 255 blocks of 32 bytes, 8160 in
  // all; a longer request fails here with CryptoError.
  check(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params), "hkdf");
  return out;
}

X25519KeyPair x25519Generate() {
  ossl::Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  if (!key) fail("x25519 key generation");
  X25519KeyPair pair;
  std::size_t len = pair.privateKey.size();
  check(EVP_PKEY_get_raw_private_key(key.get(), pair.privateKey.data(), &len), "x25519 key generation");
  if (len != pair.privateKey.size()) throw CryptoError("x25519 private key has the wrong size");
  pair.publicKey = rawPublicOf(key.get());
  return pair;
}

// The temporary key handle lives until the end of the full expression, so the raw pointer stays
// valid during the call.
Key32 x25519PublicKey(const Key32& privateKey) { return rawPublicOf(rawPrivateKey(privateKey).get()); }

Key32 x25519SharedSecret(const Key32& privateKey, const Key32& peerPublicKey) {
  ossl::Pkey own = rawPrivateKey(privateKey);
  ossl::Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey.data(), peerPublicKey.size()));
  if (!peer) fail("x25519 public key");
  ossl::PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  if (!ctx) fail("x25519 agreement");
  check(EVP_PKEY_derive_init(ctx.get()), "x25519 agreement");
  check(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), "x25519 agreement");
  Key32 secret{};
  std::size_t len = secret.size();
  // A peer key that leads to the all-zero secret makes this call fail, which is how the
  // CryptoError promised in the header arises.
  check(EVP_PKEY_derive(ctx.get(), secret.data(), &len), "x25519 agreement");
  if (len != secret.size()) throw CryptoError("x25519 secret has the wrong size");
  return secret;
}

namespace {

// Common start of sealing and opening. The caller must never seal two messages with the same key
// and nonce, since that exposes the relation between the plaintexts and breaks the tag's
// protection.
ossl::CipherCtx aeadContext(const Key32& key, ByteView nonce, bool encrypt) {
  // OpenSSL receives only a pointer and reads 12 bytes from it, so a shorter view would be read
  // past its end.
  if (nonce.size() != kAeadNonceSize) throw CryptoError("aead nonce must be 12 bytes");
  ossl::CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) fail("aead");
  check(EVP_CipherInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data(), encrypt ? 1 : 0),
        "aead");
  return ctx;
}

void addAad(EVP_CIPHER_CTX* ctx, ByteView aad) {
  int len = 0;
  // A null output marks the bytes as authenticated but not encrypted. They have to go in before
  // any data; an empty view is skipped and gives the same tag as no associated data.
  if (!aad.empty()) check(EVP_CipherUpdate(ctx, nullptr, &len, aad.data(), intLength(aad.size())), "aead");
}

}  // namespace

void aeadSealInPlace(const Key32& key, ByteView nonce, ByteView aad, std::span<std::uint8_t> data,
                     std::span<std::uint8_t> tag) {
  if (tag.size() != kAeadTagSize) throw CryptoError("aead tag must be 16 bytes");
  ossl::CipherCtx ctx = aeadContext(key, nonce, true);
  addAad(ctx.get(), aad);
  int len = 0, total = 0;
  if (!data.empty()) {
    // Input and output are the same buffer, which the cipher allows when they coincide exactly.
    check(EVP_EncryptUpdate(ctx.get(), data.data(), &len, data.data(), intLength(data.size())), "aead");
    total = len;
  }
  // ChaCha20-Poly1305 is a stream cipher: Final writes nothing.
  check(EVP_EncryptFinal_ex(ctx.get(), nullptr, &len), "aead");
  total += len;
  if (static_cast<std::size_t>(total) != data.size()) throw CryptoError("aead produced an odd length");
  // The tag covers everything fed in, so it can be fetched only after Final.
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, kAeadTagSize, tag.data()), "aead");
}

Bytes aeadSeal(const Key32& key, ByteView nonce, ByteView aad, ByteView plaintext) {
  Bytes out(plaintext.size() + kAeadTagSize);
  std::copy(plaintext.begin(), plaintext.end(), out.begin());
  const std::span<std::uint8_t> whole(out);
  // Both spans point into one buffer: 100 bytes of plaintext give 116, with ciphertext in the
  // first 100 and the tag in the last 16.
  aeadSealInPlace(key, nonce, aad, whole.first(plaintext.size()), whole.subspan(plaintext.size()));
  return out;
}

Bytes aeadOpen(const Key32& key, ByteView nonce, ByteView aad, ByteView sealed) {
  // Input too short to hold a tag is reported like a forged one. Exactly 16 bytes is valid input
  // and gives an empty plaintext if the tag verifies.
  if (sealed.size() < kAeadTagSize) throw AuthenticationError();
  const std::size_t n = sealed.size() - kAeadTagSize;
  ossl::CipherCtx ctx = aeadContext(key, nonce, false);
  addAad(ctx.get(), aad);
  Bytes out(n);
  int len = 0, total = 0;
  if (n > 0) {
    // Writes plaintext before the tag has been checked, so nothing in out may be used until Final
    // succeeds.
    check(EVP_DecryptUpdate(ctx.get(), out.data(), &len, sealed.data(), intLength(n)), "aead");
    total = len;
  }
  // The expected tag has to be set before Final, which does the comparison.
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, kAeadTagSize, mut(sealed.subspan(n))), "aead");
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &len) <= 0) {
    // A wrong tag is an expected result, so its queue entries are dropped and do not show up in a
    // later CryptoError.
    ERR_clear_error();
    // The plaintext was never authenticated: do not leave it lying around.
    OPENSSL_cleanse(out.data(), out.size());
    throw AuthenticationError();
  }
  return out;
}

}  // namespace vx::crypto
