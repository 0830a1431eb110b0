// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/crypto_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/crypto/crypto_service.h"

namespace vx {
namespace {

// Checks the cryptographic primitives, mostly against published vectors. Helpers turn hexadecimal
// text into bytes and results back into text, so a mismatch prints in readable form. Where keys or
// bytes are random no fixed output exists, and those tests check relations instead: two results
// differ, or both sides agree. Refusals arrive as exceptions, CryptoError for an unusable peer key
// and AuthenticationError for data whose tag does not verify.
Bytes hex(std::string_view text) { return CryptoService::hexToBytes(text); }
// Takes 64 hexadecimal digits, two for each of the key's 32 bytes.
Key32 key32(std::string_view text) {
  Bytes b = hex(text);
  Key32 k{};
  EXPECT_EQ(b.size(), k.size());
  std::copy(b.begin(), b.end(), k.begin());
  return k;
}
std::string hexOf(ByteView b) { return crypto::toHex(b); }
// Both ends are included, so range(0x00, 0x0c) gives 13 bytes. The counter is an int because a
// byte would wrap from 0xff to 0 and a range up to 0xff would never end.
Bytes range(int from, int to) {
  Bytes out;
  for (int i = from; i <= to; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

TEST(X25519, ScalarMultiplicationMatchesPublishedVectors) {
  struct Case {
    const char* scalar;
    const char* u;
    const char* out;
  };
  // Section 5.2 of the X25519 definition; the second input u has its top bit
  // set, which the function must ignore.
  const Case cases[] = {
      {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
       "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
       "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
      {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
       "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
       "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hexOf(crypto::x25519SharedSecret(key32(c.scalar), key32(c.u))), c.out) << c.scalar;
}

TEST(X25519, DiffieHellmanExampleGivesPublishedKeysAndSharedSecret) {
  const Key32 alice = key32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Key32 bob = key32("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  // The public keys are derived here, not pasted in, so the shared secrets below depend on both
  // operations being right.
  const Key32 alicePub = crypto::x25519PublicKey(alice);
  const Key32 bobPub = crypto::x25519PublicKey(bob);
  EXPECT_EQ(hexOf(alicePub), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(hexOf(bobPub), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const char* k = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  // Each side combines its own private key with the other's public key, and both must arrive at
  // the same `k`.
  EXPECT_EQ(hexOf(crypto::x25519SharedSecret(alice, bobPub)), k);
  EXPECT_EQ(hexOf(crypto::x25519SharedSecret(bob, alicePub)), k);
}

TEST(X25519, GeneratedPairsAreFreshAndConsistent) {
  const auto a = crypto::x25519Generate();
  const auto b = crypto::x25519Generate();
  EXPECT_NE(a.privateKey, b.privateKey);
  EXPECT_EQ(crypto::x25519PublicKey(a.privateKey), a.publicKey);
  // Agreement must hold for fresh keys too, not just for the fixed example.
  EXPECT_EQ(crypto::x25519SharedSecret(a.privateKey, b.publicKey),
            crypto::x25519SharedSecret(b.privateKey, a.publicKey));
}

TEST(X25519, LowOrderPeerKeyIsRefusedInsteadOfGivingAZeroSecret) {
  const auto a = crypto::x25519Generate();
  Key32 zero{};
  // A low-order point gives the same result whatever the private key is, so the call throws and no
  // caller can go on to derive keys from it.
  EXPECT_THROW(crypto::x25519SharedSecret(a.privateKey, zero), CryptoError);
}

TEST(Hkdf, Sha256MatchesPublishedTestCases) {
  struct Case {
    Bytes ikm, salt, info;
    std::size_t length;
    const char* okm;
  };
  const Bytes ikm22(22, 0x0b);
  // The rows cover different paths. 42 bytes of output need two 32-byte SHA-256 blocks, the second
  // cut short; 82 bytes need three, with inputs of 80 bytes each; the last row shows that salt and
  // info may be empty.
  const Case cases[] = {
      {ikm22, range(0x00, 0x0c), range(0xf0, 0xf9), 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {range(0x00, 0x4f), range(0x60, 0xaf), range(0xb0, 0xff), 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c"
       "2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {ikm22, {}, {}, 42, "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(crypto::hkdfSha256(c.ikm, c.salt, c.info, c.length)), c.okm);
}

TEST(Hmac, Sha256MatchesPublishedTestCase) {
  // The digest matches only if the views leave out the closing NUL of each literal: the key is
  // exactly four bytes.
  EXPECT_EQ(hexOf(crypto::hmacSha256(crypto::view("Jefe"), crypto::view("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Sha256, DigestOfAbcAndOfNothing) {
  EXPECT_EQ(hexOf(crypto::sha256(crypto::view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Empty input is valid and has a digest of its own; it is not an error.
  EXPECT_EQ(hexOf(crypto::sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ChaCha20Poly1305, SealsAndOpensThePublishedAeadVector) {
  const Key32 key = key32("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const Bytes nonce = hex("070000004041424344454647");
  const Bytes aad = hex("50515253c0c1c2c3c4c5c6c7");
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
      "would be it.";
  // Ciphertext and tag form one buffer: the last 32 digits are the 16-byte tag, and the ciphertext
  // before it is as long as the plaintext. The nonce and the associated data are not in it, so
  // whoever opens it must supply both.
  const std::string expected =
      "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e06"
      "0b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d265"
      "86cec64b6116"
      "1ae10b594f09e26a7e902ecbd0600691";
  const Bytes sealed = crypto::aeadSeal(key, nonce, aad, crypto::view(plaintext));
  EXPECT_EQ(hexOf(sealed), expected);
  const Bytes opened = crypto::aeadOpen(key, nonce, aad, sealed);
  EXPECT_EQ(std::string(opened.begin(), opened.end()), plaintext);

  Bytes otherAad = aad;
  // The associated data is not encrypted, but the tag covers it, so one flipped bit must make the
  // open fail although the sealed bytes are intact.
  otherAad[0] ^= 1;
  EXPECT_THROW(crypto::aeadOpen(key, nonce, otherAad, sealed), AuthenticationError);
}

TEST(RandomBytes, GivesTheRequestedLengthAndDiffers) {
  // A request for nothing gives an empty result, not an error.
  EXPECT_TRUE(crypto::randomBytes(0).empty());
  const Bytes a = crypto::randomBytes(32), b = crypto::randomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // At 32 bytes a chance match is too unlikely to make this test flaky; a much shorter length
  // would not do.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vx
