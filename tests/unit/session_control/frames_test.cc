// SPDX-License-Identifier: GPL-3.0-or-later
// The control channel's frames: frames before the session key, frames that
// do not decrypt or parse, the send path's failures, and the strict Base64
// of images.
#include <gmock/gmock.h>

#include <functional>

#include "base/json_read.h"
#include "base/virtual_scheduler.h"
#include "protocol/control/control_messages.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_control_peers.h"

namespace vx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Feeds raw, damaged and valid frames to the two ends of the control channel and checks which are
// handled, which are dropped and what is logged. frameToHost() delivers bytes as they are, while
// fromClient() starts from a message, so a test can fail a frame at decryption, at parsing or at a
// single field. The tests rely on a failure staying local: the next good frame must still reach
// the host's channel. The last test needs no peers and checks the Base64 functions directly.
class FramesTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  test::SessionControlPeers peers;

  void settle() { sched->advance(std::chrono::microseconds(0)); }
};

TEST_F(FramesTest, FramesBeforeTheSessionKeyAreCountedAndOnlyTheFirstFiveLogged) {
  test::LogCapture log;
  peers.host.session.rights = {SessionRight::control};
  peers.host.cipher = nullptr;
  // Seven frames of 30 to 36 bytes: each has its own size, so the log shows which were reported.
  // The first five are, but all seven are counted.
  for (std::size_t n = 30; n < 37; ++n) peers.frameToHost(Bytes(n, 0x41));
  settle();
  EXPECT_THAT(log.lines(),
              ElementsAre("control frame before session key (30 bytes)", "control frame before session key (31 bytes)",
                          "control frame before session key (32 bytes)", "control frame before session key (33 bytes)",
                          "control frame before session key (34 bytes)"));
  EXPECT_EQ(peers.hostControl->earlyFrames(), 7u);
  EXPECT_THAT(peers.host.channel->calls, IsEmpty());

  // Once the key exists, frames are handled.
  peers.host.cipher = &peers.hostCipher();
  peers.fromClient(control::keyCombo("lock"));
  settle();
  EXPECT_EQ(peers.host.channel->callsOf("keyCombo").size(), 1u);
  EXPECT_EQ(log.lines().size(), 6u);  // the input log's first line
}

TEST_F(FramesTest, BadFramesAreLoggedAndDroppedAndTheNextFrameIsHandled) {
  peers.host.session.rights = {SessionRight::control};
  // Each frame is made when it is sent: the host takes only counters above
  // the last one it accepted.
  SessionCipher& cipher = peers.clientCipher();
  // Empty until the first row has run, so the "replayed" row must never come first in the table.
  Bytes lastFromClient;  // the good frame sent after the previous case
  struct Case {
    const char* name;
    std::function<Bytes()> frame;
    const char* line;
  };
  // Byte 14 of the tampered frame lies behind the 12 bytes of counter and direction, so it damages
  // the encrypted part. The frame under the other key comes from a new cipher with a low counter,
  // yet authentication is what fails, so the key is checked before the counter.
  const std::vector<Case> cases = {
      {"tampered",
       [&] {
         Bytes tampered = cipher.encryptText(R"({"t":"key_combo","name":"lock"})");
         tampered[14] ^= 0x01;
         return tampered;
       },
       "control frame rejected: authentication failed"},
      {"short", [] { return Bytes(27, 0); }, "control frame rejected: frame too short"},
      {"not JSON", [&] { return cipher.encryptText("{\"t\":"); }, "control frame rejected: malformed JSON"},
      {"not an object", [&] { return cipher.encryptText(R"(["key_combo"])"); },
       "control frame rejected: control message: expected object"},
      {"not UTF-8", [&] { return cipher.encrypt(Bytes{0xff, 0xfe}); },
       "control frame rejected: frame is not valid UTF-8 text"},
      // A frame under another session's key.
      {"other key", [] { return test::SessionControlPeers().clientCipher().encryptText("{}"); },
       "control frame rejected: authentication failed"},
      {"replayed", [&] { return lastFromClient; }, "control frame rejected: frame counter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    peers.frameToHost(c.frame());
    // The good frame carries the name of its row, so the calls on the host's channel show which
    // rows were followed by a handled frame.
    lastFromClient = cipher.encryptText(control::keyCombo(c.name).dump());
    peers.frameToHost(lastFromClient);
    settle();
    ASSERT_FALSE(log.lines().empty());
    // Searching from position 0 makes this a prefix test. The rejection must be the first line,
    // since the good frame may add a line of its own.
    EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
    EXPECT_EQ(log.count("control frame rejected: "), 1u);
  }
  std::vector<rt::Value> combos = peers.host.channel->callsOf("keyCombo");
  ASSERT_EQ(combos.size(), cases.size());
  EXPECT_EQ(combos.back(), rt::Value(rt::Map{{"name", "replayed"}}));
}

TEST_F(FramesTest, AMalformedFieldFailsThatMessageOnly) {
  test::LogCapture log;
  // Privacy needs control, so with the right granted only the malformed "on" can keep it off.
  peers.host.session.rights = {SessionRight::control};
  peers.fromClient(Json::parse(R"({"t":"mouse_move","x":"left","y":0})"));
  peers.fromClient(Json::parse(R"({"t":"privacy","on":"yes"})"));
  peers.fromClient(control::mouseMove(0.5, 0.5));
  settle();
  EXPECT_EQ(log.count("control message failed: "), 2u);
  EXPECT_EQ(peers.host.channel->callsOf("mouseMove").size(), 1u);
  EXPECT_FALSE(peers.hostControl->privacyOn());
}

TEST_F(FramesTest, EachSentFrameIsOneEncryptedMessageUnderTheNextCounter) {
  peers.clientControl->sendHello();
  peers.clientControl->requestScreenshot();
  settle();
  ASSERT_EQ(peers.client.sentFrames.size(), 2u);
  const Bytes& second = peers.client.sentFrames[1];
  // counter 1, direction 0 (client), then ciphertext and tag.
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  // Encryption adds a fixed number of bytes and no padding: the 18 characters of text give a frame
  // of 18 + kOverhead bytes.
  EXPECT_EQ(second.size(), std::string(R"({"t":"screenshot"})").size() + SessionCipher::kOverhead);
  EXPECT_EQ(peers.sentByClient()[0].dump(), R"({"t":"hello"})");
}

TEST_F(FramesTest, FailedWritesAreLoggedAndEndingStillCompletes) {
  test::LogCapture log;
  peers.client.failSends = "channel closed";
  peers.clientControl->sendHello();
  auto ending = peers.clientControl->sendEnd("ended_by_client");
  settle();
  ASSERT_TRUE(ending.done());
  EXPECT_NO_THROW(ending.await_resume());
  // One line for the hello and one for the end message. The failed end is logged but not thrown,
  // so ending completes on a dead channel.
  EXPECT_EQ(log.count("control send failed: channel closed"), 2u);

  // The cursor's writer hears about the failure itself.
  peers.host.failSends = "channel closed";
  auto cursor = peers.hostControl->sendCursor(1, RemoteCursor{{1}, 1, 1, 0, 0, 0});
  settle();
  ASSERT_TRUE(cursor.done());
  EXPECT_THROW(cursor.await_resume(), std::runtime_error);
}

TEST_F(FramesTest, TextThatIsNotUtf8IsSentWithReplacementCharacters) {
  peers.host.session.rights = {SessionRight::clipboard};
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xff escape. The invalid byte arrives as U+FFFD, the bytes EF BF BD.
  peers.clientControl->sendClipboard(std::string("a\xff") + "b");
  settle();
  EXPECT_THAT(peers.host.systemClipboard.writes, ElementsAre("a\xEF\xBF\xBD"
                                                             "b"));
}

TEST(ControlBase64, DecodingIsStrict) {
  // The rejected rows cover a length that is not a multiple of four, padding in the middle, too
  // much padding, a space, the URL alphabet and two joined texts. For an accepted one, "+/+/"
  // holds four times six bits, which gives fb ff bf.
  const std::vector<std::pair<std::string, std::optional<Bytes>>> cases = {
      {"", Bytes{}},
      {"AQID", Bytes{1, 2, 3}},
      {"AQI=", Bytes{1, 2}},
      {"AQ==", Bytes{1}},
      {"+/+/", Bytes{0xfb, 0xff, 0xbf}},
      {"AQI", std::nullopt},
      {"AQ=I", std::nullopt},
      {"A===", std::nullopt},
      {"AQ I", std::nullopt},
      {"AQ-_", std::nullopt},
      {"AQ==AQ==", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    if (expected) {
      EXPECT_EQ(control::decodeBase64(text), *expected);
      // Encoding must give back the same text, so the encoder writes the padding that the decoder
      // insists on.
      EXPECT_EQ(control::encodeBase64(*expected), text);
    } else {
      EXPECT_THROW(control::decodeBase64(text), JsonDecodeError);
    }
  }
}

}  // namespace
}  // namespace vx
