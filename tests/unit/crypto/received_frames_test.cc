// SPDX-License-Identifier: GPL-3.0-or-later
// ReceivedFrames: one channel's view of the peer's frames. Authentic frames
// in counter order pass; replays, reordered frames and this side's own
// frames sent back do not, and a forged frame never moves the counter.
#include "app/services/crypto/received_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

Key32 testKey() {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(7 * i + 3);
  return k;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class ReceivedFramesTest : public ::testing::Test {
 protected:
  SessionCipher host_{testKey(), SessionCipher::kHostDirection};
  SessionCipher client_{testKey(), SessionCipher::kClientDirection};
  ReceivedFrames fromClient_;  // the host's view of one channel
};

TEST_F(ReceivedFramesTest, FramesInCounterOrderPassEvenWithGapsLeftByOtherChannels) {
  const Bytes a = client_.encryptText("a");  // counter 0
  client_.encryptText("sent on another channel");
  client_.encryptText("and another");
  const Bytes d = client_.encryptText("d");  // counter 3
  EXPECT_EQ(text(fromClient_.open(host_, a)), "a");
  EXPECT_EQ(text(fromClient_.open(host_, d)), "d");
  EXPECT_EQ(fromClient_.lastCounter(), 3u);
  EXPECT_EQ(fromClient_.openText(host_, client_.encryptText("é")), "é");
}

TEST_F(ReceivedFramesTest, ReplayedReorderedAndReflectedFramesAreRefused) {
  const Bytes first = client_.encryptText("first");
  const Bytes second = client_.encryptText("second");
  const Bytes third = client_.encryptText("third");
  ASSERT_EQ(text(fromClient_.open(host_, first)), "first");
  ASSERT_EQ(text(fromClient_.open(host_, third)), "third");
  struct Case {
    const char* name;
    Bytes frame;
  };
  const Case cases[] = {
      {"the same frame again", third},
      {"an older frame", first},
      {"a frame overtaken by a later one", second},
      {"the host's own frame sent back", host_.encryptText("from the host")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(fromClient_.open(host_, c.frame), FrameReplayError);
    EXPECT_EQ(fromClient_.lastCounter(), 2u);
  }
}

TEST_F(ReceivedFramesTest, AForgedFrameIsRefusedByItsTagAndDoesNotMoveTheCounter) {
  ASSERT_EQ(text(fromClient_.open(host_, client_.encryptText("ok"))), "ok");
  // A frame claiming a huge counter, with a tag that does not verify.
  Bytes forged = client_.encryptText("forged");
  for (int i = 0; i < 8; ++i) forged[i] = 0xff;
  EXPECT_ANY_THROW(fromClient_.open(host_, forged));
  EXPECT_THROW(fromClient_.open(host_, Bytes(27, 0)), FrameFormatError);
  EXPECT_EQ(fromClient_.lastCounter(), 0u);
  // The genuine next frame still passes.
  EXPECT_EQ(text(fromClient_.open(host_, client_.encryptText("next"))), "next");
}

TEST_F(ReceivedFramesTest, TwoChannelsKeepTheirOwnOrder) {
  ReceivedFrames control;
  ReceivedFrames files;
  const Bytes c0 = client_.encryptText("control 0");
  const Bytes f1 = client_.encryptText("files 1");
  const Bytes c2 = client_.encryptText("control 2");
  // The files frame arrives after the later control frame: each channel is in order.
  EXPECT_NO_THROW(control.open(host_, c0));
  EXPECT_NO_THROW(control.open(host_, c2));
  EXPECT_NO_THROW(files.open(host_, f1));
}

}  // namespace
}  // namespace vx
