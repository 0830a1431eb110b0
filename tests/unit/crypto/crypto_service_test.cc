// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/crypto_service.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// Tests password proofs, fingerprints and the derivation of session ciphers for two peers. Two
// fixed key pairs and two ids serve throughout, normally with alice as the client and bob as the
// host. Each side calls deriveSessionCipher with its role, its own pair and id, then the peer's id
// and public key, and both must use the same nonce. Fixed expected values pin the bytes both peers
// must agree on; the other tests compare one side's result with the other's.
Bytes hex(std::string_view text) { return CryptoService::hexToBytes(text); }
Key32 key32(std::string_view text) {
  Bytes b = hex(text);
  Key32 k{};
  std::copy(b.begin(), b.end(), k.begin());
  return k;
}
// Inclusive at both ends, so range(0, 15) is a 16-byte nonce; the int counter lets a range end at
// 0xff without wrapping.
Bytes range(int from, int to) {
  Bytes out;
  for (int i = from; i <= to; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

// The two key pairs of the published X25519 Diffie-Hellman example.
DeviceKeyPair alice() {
  return {key32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"),
          key32("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a")};
}
DeviceKeyPair bob() {
  return {key32("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"),
          key32("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f")};
}

// The two ids differ, so exchanging host and client in a call changes the result and shows up.
constexpr const char* kHostId = "123456782";
constexpr const char* kClientId = "987654324";

// GoogleTest builds a new fixture, and so a new service, for each test.
class CryptoServiceTest : public ::testing::Test {
 protected:
  CryptoService crypto_;
};

TEST_F(CryptoServiceTest, ProofIsHmacOfNonceHostAndClientUnderThePasswordHash) {
  // A fixed nonce, unlike the random ones below, makes the proof repeatable byte for byte.
  const Bytes nonce = range(0, 15);
  // Computed independently of this code base.
  EXPECT_EQ(crypto::toHex(crypto_.proof(kClientId, kHostId, nonce, "abc234")),
            "8b44b729cd33f4c1e7d7d26b47be2bb028aa3d71d6d15e0343733e926b157f4e");
}

TEST_F(CryptoServiceTest, ProofVerifiesOnlyForTheSamePasswordIdsAndNonce) {
  const Bytes nonce = crypto_.randomNonce();
  ASSERT_EQ(nonce.size(), 16u);
  const Bytes proof = crypto_.proof(kClientId, kHostId, nonce, "abc234");
  EXPECT_TRUE(crypto_.verifyProof(proof, kClientId, kHostId, nonce, "abc234"));
  // Each check from here changes one thing: the last character of the password, the order of the
  // ids, the nonce, then the proof itself. The swapped ids show that a proof is tied to who is
  // client and who is host.
  EXPECT_FALSE(crypto_.verifyProof(proof, kClientId, kHostId, nonce, "abc235"));
  EXPECT_FALSE(crypto_.verifyProof(proof, kHostId, kClientId, nonce, "abc234"));
  EXPECT_FALSE(crypto_.verifyProof(proof, kClientId, kHostId, crypto_.randomNonce(), "abc234"));
  // An empty proof is answered with false, not with an exception.
  EXPECT_FALSE(crypto_.verifyProof({}, kClientId, kHostId, nonce, "abc234"));
}

TEST_F(CryptoServiceTest, StoredPermanentPasswordHashProvesLikeThePassword) {
  const Bytes nonce = crypto_.randomNonce();
  // The stored form is the SHA-256 digest as text, 32 bytes in 64 digits. Decoded again it is the
  // key that proof derives from the password, so the password itself is not needed.
  const std::string stored = CryptoService::sha256Hex(std::string_view("Perm@nent-Pässword"));
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_EQ(crypto_.proofFromKeyHash(kClientId, kHostId, CryptoService::hexToBytes(stored), nonce),
            crypto_.proof(kClientId, kHostId, nonce, "Perm@nent-Pässword"));
}

TEST_F(CryptoServiceTest, ConstantTimeEqualsComparesLengthAndEveryByte) {
  const Bytes a32 = range(0, 31);
  Bytes lastDiffers = a32;
  // Only the top bit of the last byte differs, so a comparison that stops early or ignores high
  // bits would call the two equal.
  lastDiffers.back() ^= 0x80;
  struct Case {
    Bytes a, b;
    bool equal;
  };
  // range(0, 30) is a true prefix of a32, so the length has to count as well as the bytes.
  const Case cases[] = {
      {{}, {}, true},
      {{}, a32, false},
      {a32, a32, true},
      {a32, lastDiffers, false},
      {a32, range(0, 30), false},
      {{0x00}, {0x01}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CryptoService::constantTimeEquals(c.a, c.b), c.equal);
}

TEST_F(CryptoServiceTest, HexToBytesTakesPairsIgnoresAnOddDigitAndRejectsNonHex) {
  EXPECT_EQ(CryptoService::hexToBytes("00aFf1"), (Bytes{0x00, 0xaf, 0xf1}));
  // Digits are read in pairs: "ab" gives 0xab and the lone "c" is dropped.
  EXPECT_EQ(CryptoService::hexToBytes("abc"), (Bytes{0xab}));
  EXPECT_TRUE(CryptoService::hexToBytes("").empty());
  EXPECT_THROW(CryptoService::hexToBytes("0g"), std::invalid_argument);
  // Four characters make two pairs, "12" and " 4"; the space is refused, not skipped.
  EXPECT_THROW(CryptoService::hexToBytes("12 4"), std::invalid_argument);
}

TEST_F(CryptoServiceTest, HardwareFingerprintHashesPrefixPlatformAndMachineId) {
  // The digest is fixed, so a change to the prefix or to the order of the parts shows here before
  // it gives every machine a new fingerprint.
  EXPECT_EQ(crypto_.hardwareFingerprint("linux", "0123456789abcdef"),
            "766bed8a4962a1a9acf737df4e759d527e626824dc569df5f288980d987904e5");
}

TEST_F(CryptoServiceTest, VerificationCodeIsEightPaddedGroupsClientKeyFirst) {
  EXPECT_EQ(crypto_.fingerprint(alice().publicKey, bob().publicKey), "9266 3377 4525 8702 9270 9200 8701 0026");
  // The same two keys in the other order give another code, so both peers must pass the client's
  // key first to read out the same digits.
  EXPECT_EQ(crypto_.fingerprint(bob().publicKey, alice().publicKey), "8080 1935 4454 8056 9722 1828 6552 7782");
  // This key gives groups with leading zeros such as 0093, which would shrink to 93 without
  // padding.
  const Bytes fives(32, 5);
  const std::string code = crypto_.fingerprint(fives, bob().publicKey);
  EXPECT_EQ(code, "0772 0093 3818 9307 1975 3323 0945 5580");
  // Eight groups of four digits and seven spaces: 32 + 7 = 39.
  EXPECT_EQ(code.size(), 39u);
}

TEST_F(CryptoServiceTest, BothPeersDeriveTheKnownSessionKeyWhateverTheIdOrder) {
  const Bytes nonce = range(0xa0, 0xaf);
  // Alice is the client, Bob the host. Frames computed independently from
  // the expected session key.
  auto client = crypto_.deriveSessionCipher(true, alice(), kClientId, kHostId, bob().publicKey, nonce);
  auto host = crypto_.deriveSessionCipher(false, bob(), kHostId, kClientId, alice().publicKey, nonce);
  // The direction goes into each frame's nonce, so the two sides never seal under the same nonce
  // although they share a key and both count from 0.
  EXPECT_EQ(client->direction(), 0u);
  EXPECT_EQ(host->direction(), 1u);
  EXPECT_EQ(crypto::toHex(client->encryptText("hello")),
            "000000000000000000000000d03f501ff6efdc4f764fe58a254edb6b4d12458e3d");
  // Nine frames use up counters 0 to 8, so the next one carries 9, followed by direction 1.
  for (int i = 0; i < 9; ++i) (void)host->encryptText("x");
  const Bytes tenth = host->encryptText("hello");
  EXPECT_EQ(crypto::toHex(tenth), "0000000000000009000000018a5d260860b9e2bdd50281c56c97703f78a71b286d");
  // The client has not seen the nine earlier frames; it takes the counter from the frame itself.
  EXPECT_EQ(client->decryptText(tenth), "hello");
}

TEST_F(CryptoServiceTest, SwappingRolesChangesOnlyTheDirectionWord) {
  const Bytes nonce = crypto_.randomNonce();
  auto a = crypto_.deriveSessionCipher(true, alice(), kClientId, kHostId, bob().publicKey, nonce);
  // Everything but the role flag equals the call above, so any difference between the frames comes
  // from the role.
  auto b = crypto_.deriveSessionCipher(false, alice(), kClientId, kHostId, bob().publicKey, nonce);
  const Bytes fa = a->encryptText("same"), fb = b->encryptText("same");
  // Byte 11 is the last of the four direction bytes, which follow the eight counter bytes.
  EXPECT_EQ(fa[11], 0);
  EXPECT_EQ(fb[11], 1);
  // Same key: each opens the other's frame.
  EXPECT_EQ(a->decryptText(fb), "same");
  EXPECT_EQ(b->decryptText(fa), "same");
}

TEST_F(CryptoServiceTest, AnotherNonceOrAnotherDeviceGivesAnUnrelatedKey) {
  const Bytes nonce = crypto_.randomNonce();
  auto client = crypto_.deriveSessionCipher(true, alice(), kClientId, kHostId, bob().publicKey, nonce);
  auto otherNonce =
      crypto_.deriveSessionCipher(false, bob(), kHostId, kClientId, alice().publicKey, crypto_.randomNonce());
  const auto mallory = crypto_.generateDeviceKeyPair();
  // Claims the host's real id and nonce but holds another private key.
  auto impostor = crypto_.deriveSessionCipher(false, mallory, kHostId, kClientId, alice().publicKey, nonce);
  // Right keys and nonce, but another host id: the ids are part of the derivation too.
  auto otherIds = crypto_.deriveSessionCipher(false, bob(), "111111118", kClientId, alice().publicKey, nonce);
  const Bytes frame = client->encryptText("secret");
  // Derivation itself does not notice the mismatch; it shows only when a frame's tag fails.
  EXPECT_THROW(otherNonce->decrypt(frame), AuthenticationError);
  EXPECT_THROW(impostor->decrypt(frame), AuthenticationError);
  EXPECT_THROW(otherIds->decrypt(frame), AuthenticationError);
}

TEST_F(CryptoServiceTest, GeneratedDeviceKeyPairsAreFreshAndMatch) {
  const auto a = crypto_.generateDeviceKeyPair();
  const auto b = crypto_.generateDeviceKeyPair();
  EXPECT_NE(a.privateKey, b.privateKey);
  EXPECT_EQ(crypto::x25519PublicKey(a.privateKey), a.publicKey);
}

TEST_F(CryptoServiceTest, RemotePublicKeyOfWrongLengthIsRefused) {
  // The remote key comes in as a byte sequence of any length, so its size has to be checked at run
  // time; 31 is one byte short.
  EXPECT_THROW(crypto_.deriveSessionCipher(true, alice(), kClientId, kHostId, Bytes(31, 1), crypto_.randomNonce()),
               CryptoError);
}

}  // namespace
}  // namespace vx
