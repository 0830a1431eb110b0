// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/crypto/session_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vx {
namespace {

// Covers the frame format, which is an 8-byte counter, a 4-byte direction, the ciphertext and a
// 16-byte tag, and the ways a frame can be refused. The client and host ciphers share a key and
// differ in direction; each counts its own outgoing frames, and the receiver reads the nonce from
// the frame. Most tests seal on one side, alter the bytes and open on the other. An altered frame
// gives AuthenticationError, a short one or malformed text FrameFormatError, and a disposed cipher
// std::logic_error.
Key32 testKey(std::uint8_t seed) {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(seed + i);
  return k;
}

// Reads the first eight bytes with the highest first: each step moves the value up by 8 bits and
// adds the next byte, so seven zeros and a 9 give 9. The frame must hold at least eight bytes.
std::uint64_t counterOf(const Bytes& frame) {
  std::uint64_t c = 0;
  for (int i = 0; i < 8; ++i) c = c << 8 | frame[i];
  return c;
}

class SessionCipherTest : public ::testing::Test {
 protected:
  SessionCipher client_{testKey(1), SessionCipher::kClientDirection};
  SessionCipher host_{testKey(1), SessionCipher::kHostDirection};
};

TEST_F(SessionCipherTest, FrameCarriesCounterDirectionCiphertextAndTag) {
  const std::string text = "{\"type\":\"hello\"}";
  const Bytes frame = host_.encryptText(text);
  // 28 is 8 + 4 + 16 for counter, direction and tag. This is an ASSERT because the lines below
  // index into the frame.
  ASSERT_EQ(frame.size(), text.size() + 28);
  EXPECT_EQ(counterOf(frame), 0u);
  EXPECT_EQ((Bytes(frame.begin() + 8, frame.begin() + 12)), (Bytes{0, 0, 0, 1}));
  // The ciphertext is not the plaintext.
  EXPECT_NE(std::string(frame.begin() + 12, frame.begin() + 12 + text.size()), text);
  EXPECT_EQ(client_.decryptText(frame), text);
}

TEST_F(SessionCipherTest, SealingInPlaceGivesTheFrameEncryptWouldUnderTheNextCounter) {
  // More than 65535 bytes, so a length kept in 16 bits would show.
  const Bytes plain(70000, 0x5a);
  Bytes frame(SessionCipher::kOverhead + plain.size(), 0xee);  // the room holds junk
  // The caller leaves room for the header in front and the tag behind; seal encrypts the middle
  // where it lies and must overwrite the junk on both sides.
  std::copy(plain.begin(), plain.end(), frame.begin() + SessionCipher::kHeaderSize);
  host_.seal(frame);
  EXPECT_EQ(counterOf(frame), 0u);
  EXPECT_EQ(client_.decrypt(frame), plain);
  // The same plaintext through encrypt under the same counter gives the same
  // bytes: a second cipher starting at 0 stands in for the rewound one.
  SessionCipher again{testKey(1), SessionCipher::kHostDirection};
  EXPECT_EQ(again.encrypt(plain), frame);
  // seal used counter 0, so encrypt gets 1: both draw on one counter, since a nonce must not
  // repeat under the same key.
  EXPECT_EQ(counterOf(host_.encrypt(plain)), 1u);

  Bytes tooSmall(SessionCipher::kOverhead - 1);
  EXPECT_THROW(host_.seal(tooSmall), std::invalid_argument);
  // Exactly the overhead is the smallest valid buffer and stands for an empty plaintext; one byte
  // less is refused above.
  Bytes empty(SessionCipher::kOverhead);
  host_.seal(empty);
  EXPECT_TRUE(client_.decrypt(empty).empty());
}

TEST_F(SessionCipherTest, CounterCountsEveryFrameOfThisSide) {
  Bytes last;
  for (int i = 0; i < 10; ++i) last = client_.encryptText("frame");
  EXPECT_EQ(counterOf(last), 9u);
  // counter() is the number the next frame will get: ten frames used 0 to 9. The host's own count
  // is untouched.
  EXPECT_EQ(client_.counter(), 10u);
  EXPECT_EQ(host_.counter(), 0u);
}

TEST_F(SessionCipherTest, EqualPlaintextsGiveDifferentFrames) {
  // The calls may run in either order, but each takes its own counter, so nonce and ciphertext
  // differ.
  EXPECT_NE(client_.encryptText("same"), client_.encryptText("same"));
}

TEST_F(SessionCipherTest, EmptyPlaintextGivesA28ByteFrameThatOpensToNothing) {
  const Bytes frame = client_.encrypt({});
  EXPECT_EQ(frame.size(), 28u);
  EXPECT_TRUE(host_.decrypt(frame).empty());
}

TEST_F(SessionCipherTest, FramesShorterThan28BytesAreRejectedAsTooShort) {
  const Bytes frame = client_.encrypt({});
  // Nothing, one byte, a header alone, and one byte below the minimum of 28.
  for (std::size_t n : {0u, 1u, 12u, 27u}) {
    try {
      (void)host_.decrypt(ByteView(frame).first(n));
      ADD_FAILURE() << "accepted " << n << " bytes";
    } catch (const FrameFormatError& e) {
      EXPECT_STREQ(e.what(), "frame too short");
    }
  }
}

TEST_F(SessionCipherTest, FlippingAnyBitMakesDecryptFail) {
  const Bytes frame = client_.encryptText("move 10 20");
  for (std::size_t byte = 0; byte < frame.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes altered = frame;
      // All 38 bytes are tried, 304 altered frames in all, so header, ciphertext and tag are each
      // shown to be covered.
      altered[byte] ^= static_cast<std::uint8_t>(1 << bit);
      EXPECT_THROW(host_.decrypt(altered), AuthenticationError) << "byte " << byte << " bit " << bit;
    }
  }
}

TEST_F(SessionCipherTest, TruncatedOrExtendedFramesFail) {
  const Bytes frame = client_.encryptText("clipboard text");
  // With 41 of 42 bytes left the frame is still long enough to be parsed, so it is the tag that
  // fails and not the length check.
  EXPECT_THROW(host_.decrypt(ByteView(frame).first(frame.size() - 1)), AuthenticationError);
  Bytes longer = frame;
  longer.push_back(0);
  EXPECT_THROW(host_.decrypt(longer), AuthenticationError);
}

TEST_F(SessionCipherTest, FrameRelabelledWithTheOtherDirectionOrCounterFails) {
  // The nonce is authenticated: a frame cannot be passed off as the other
  // side's or as another position in the stream.
  Bytes frame = client_.encryptText("key_down");
  Bytes asHost = frame;
  // Byte 11 is the low byte of the direction: 0 for the client becomes 1 for the host.
  asHost[11] = 1;
  EXPECT_THROW(host_.decrypt(asHost), AuthenticationError);
  Bytes moved = frame;
  // Byte 7 is the low byte of the counter, so the frame now claims position 5 instead of 0.
  moved[7] = 5;
  EXPECT_THROW(host_.decrypt(moved), AuthenticationError);
}

TEST_F(SessionCipherTest, ReceiverKeepsNoRecordSoAReplayedFrameStillOpens) {
  // Integrity rests on the tag alone; ordering belongs to the data channel.
  const Bytes frame = client_.encryptText("again");
  EXPECT_EQ(host_.decryptText(frame), "again");
  // Opening a frame leaves nothing behind in the cipher; ReceivedFrames is the layer that
  // remembers the last counter and refuses repeats.
  EXPECT_EQ(host_.decryptText(frame), "again");
}

TEST_F(SessionCipherTest, WrongKeyFails) {
  SessionCipher stranger(testKey(2), SessionCipher::kHostDirection);
  EXPECT_THROW(stranger.decrypt(client_.encryptText("hi")), AuthenticationError);
}

TEST_F(SessionCipherTest, DecryptTextRejectsMalformedUtf8ButAcceptsAnyWellFormedText) {
  // 0xc3 starts a two-byte sequence, but 0x28 cannot continue one. The frame is sealed properly
  // from raw bytes, so its tag verifies and only the text check can refuse it.
  const Bytes bad = client_.encrypt(Bytes{0xc3, 0x28});
  EXPECT_THROW(host_.decryptText(bad), FrameFormatError);
  using namespace std::string_literals;
  // The s suffix keeps the text going past the NUL; a plain literal would end there, which the
  // size check below would catch.
  const std::string text = "caf\xc3\xa9 \xf0\x9f\x98\x80 with a \0 inside"s;
  ASSERT_EQ(text.size(), 26u);
  EXPECT_EQ(host_.decryptText(client_.encryptText(text)), text);
}

TEST_F(SessionCipherTest, DisposeResetsTheCounterAndRetiresTheCipher) {
  (void)client_.encryptText("one");
  // Sealed by the live host, so the failure to open it below comes from the disposed client and
  // not from the frame.
  const Bytes frame = host_.encryptText("two");
  client_.dispose();
  EXPECT_EQ(client_.counter(), 0u);
  // With the counter back at 0, further sealing would repeat nonces under the same key, so the
  // cipher must refuse to work from here on.
  EXPECT_THROW(client_.encryptText("three"), std::logic_error);
  EXPECT_THROW(client_.decrypt(frame), std::logic_error);
}

}  // namespace
}  // namespace vx
