// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/files/file_frame_codec.h"

#include <gtest/gtest.h>

#include <variant>

#include "app/services/crypto/session_cipher.h"
#include "base/json_read.h"

namespace vx {
namespace {

// Checks the byte layout of file frames and what decode makes of them: a chunk, a JSON message or
// nothing. The first byte selects the kind, 0 for control and 1 for a chunk. Bad identifiers make
// encoding throw; decoding returns an empty variant for unknown or short frames but throws for a
// control frame whose text is not a JSON object.
constexpr const char* kId = "0123abcd-4567-89ef-0a1b-2c3d4e5f6789";

TEST(FileFrameCodecTest, ChunkIsKindIdBytesInTextOrderBigEndianOffsetThenData) {
  const Bytes data{0xde, 0xad};
  const Bytes frame = FileFrameCodec::encodeChunk(kId, 0x0102030405060708ULL, data);
  // The header takes 25 bytes: 1 for the kind, 16 for the identifier and 8 for the offset.
  const Bytes expected{1,    0x01, 0x23, 0xab, 0xcd, 0x45, 0x67, 0x89, 0xef, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e,
                       0x5f, 0x67, 0x89, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xde, 0xad};
  EXPECT_EQ(frame, expected);

  auto decoded = FileFrameCodec::decode(frame);
  auto* chunk = std::get_if<FileFrameCodec::Chunk>(&decoded);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->xfer, kId);
  EXPECT_EQ(chunk->offset, 0x0102030405060708ULL);
  EXPECT_EQ(chunk->data, data);
}

TEST(FileFrameCodecTest, UpperCaseIdentifiersEncodeTheSameBytesAndDecodeInLowerCase) {
  const Bytes frame = FileFrameCodec::encodeChunk("0123ABCD-4567-89EF-0A1B-2C3D4E5F6789", 7, {});
  auto decoded = FileFrameCodec::decode(frame);
  EXPECT_EQ(std::get<FileFrameCodec::Chunk>(decoded).xfer, kId);
  EXPECT_TRUE(std::get<FileFrameCodec::Chunk>(decoded).data.empty());
}

TEST(FileFrameCodecTest, IdentifiersThatAreNotUuidsAreRefused) {
  // The third has the right length of 36 but lacks the first hyphen, the fourth ends in a non-hex
  // letter and the last is one character short.
  for (const char* bad : {"", "xfer-1", "0123abcd4567-89ef-0a1b-2c3d4e5f67890", "0123abcd-4567-89ef-0a1b-2c3d4e5f678g",
                          "0123abcd-4567-89ef-0a1b-2c3d4e5f678"}) {
    EXPECT_FALSE(FileFrameCodec::uuidBytes(bad)) << bad;
    EXPECT_THROW(FileFrameCodec::encodeChunk(bad, 0, {}), std::invalid_argument) << bad;
  }
}

TEST(FileFrameCodecTest, LargestChunkEncryptsToExactlyTheChannelLimit) {
  EXPECT_EQ(FileFrameCodec::kMaxChunkData, 65483u);
  const Bytes data(FileFrameCodec::kMaxChunkData, 0x55);
  // 65483 data bytes and the 25-byte header make 65508; the cipher's 28 bytes bring that to 65536.
  EXPECT_EQ(FileFrameCodec::encodeChunk(kId, 0, data).size() + SessionCipher::kOverhead, 65536u);
}

TEST(FileFrameCodecTest, ControlIsKindZeroAndJsonText) {
  const Bytes frame = FileFrameCodec::encodeControl(Json{{"t", "ls"}, {"path", "/tmp"}});
  EXPECT_EQ(frame[0], 0);
  // The text is compared as written, so the keys must keep their insertion order.
  EXPECT_EQ(std::string(frame.begin() + 1, frame.end()), R"({"t":"ls","path":"/tmp"})");
  EXPECT_EQ(std::get<Json>(FileFrameCodec::decode(frame))["path"], "/tmp");
}

TEST(FileFrameCodecTest, EmptyUnknownAndShortFramesDecodeToNothing) {
  // The 24-byte frame has the chunk kind but is one byte short of a header.
  for (const Bytes& frame : {Bytes{}, Bytes{2, 1, 2, 3}, Bytes(24, 1)}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(FileFrameCodec::decode(frame)));
  }
}

TEST(FileFrameCodecTest, ControlThatIsNotOneJsonObjectIsAnError) {
  for (const std::string text : {"{", "[1,2]", "\"ls\""}) {
    Bytes frame{0};
    frame.insert(frame.end(), text.begin(), text.end());
    EXPECT_THROW(FileFrameCodec::decode(frame), JsonDecodeError) << text;
  }
}

}  // namespace
}  // namespace vx
