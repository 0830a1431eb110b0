// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots larger than one data-channel message travel in parts: the
// split, the bounds of each encrypted message, and the joining rules.
#include <gmock/gmock.h>

#include <random>

#include "app/services/crypto/session_cipher.h"
#include "app/services/session/control/screenshot_parts.h"
#include "app/services/webrtc/data_channel.h"
#include "protocol/control/control_messages.h"

namespace vx::control {
namespace {

// Splits pseudo-random images into control messages and feeds them to a ScreenshotAssembly, which
// returns the image when its last part arrives and nothing before. The noise comes from a fixed
// seed, so every run sees the same bytes, and another seed gives a different image of the same
// size. An assembly keeps state between calls to add, so the order in which parts are fed decides
// the outcome.
Bytes noise(std::size_t size, unsigned seed = 7) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

TEST(ScreenshotParts, AnImageThatFitsTravelsInTodaysSingleForm) {
  const Bytes png = noise(1000);
  auto messages = screenshotMessages(png, 5);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].dump(), screenshotData(png).dump()) << "no extra field";
  ScreenshotAssembly assembly;
  EXPECT_EQ(assembly.add(messages[0]), png);
}

TEST(ScreenshotParts, ALargeImageGoesInPartsThatEachFitAndJoinBackExactly) {
  // A size a little above the single-message form, one that needs many parts, and an exact
  // multiple of the part size, where the last part is full and no empty one may follow.
  for (std::size_t size : {std::size_t{49'200}, std::size_t{6'000'000}, 3 * kScreenshotPartBytes}) {
    const Bytes png = noise(size);
    auto messages = screenshotMessages(png, 9);
    ASSERT_GT(messages.size(), 1u) << size;
    ScreenshotAssembly assembly;
    std::optional<Bytes> image;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // Encryption adds its overhead to the text, so the dumped JSON must leave room for it.
      EXPECT_LE(messages[i].dump().size() + SessionCipher::kOverhead, webrtc::kMaxDataChannelMessage);
      EXPECT_EQ(messages[i]["id"], 9);
      EXPECT_EQ(messages[i]["part"], static_cast<std::int64_t>(i));
      EXPECT_EQ(messages[i]["parts"], static_cast<std::int64_t>(messages.size()));
      image = assembly.add(messages[i]);
      if (i + 1 < messages.size()) EXPECT_FALSE(image) << "published before the last part";
    }
    ASSERT_TRUE(image) << size;
    EXPECT_TRUE(*image == png) << size;
    EXPECT_FALSE(assembly.pending());
  }
}

TEST(ScreenshotParts, MissingReorderedForeignOrOversizedPartsPublishNothing) {
  const Bytes png = noise(200'000);
  const auto parts = screenshotMessages(png, 1);
  ASSERT_GE(parts.size(), 3u);
  const auto other = screenshotMessages(noise(200'000, 8), 2);

  struct Case {
    const char* what;
    std::vector<Json> sequence;
  };
  std::vector<Json> missing(parts.begin(), parts.end());
  missing.erase(missing.begin() + 1);
  std::vector<Json> swapped(parts.begin(), parts.end());
  std::swap(swapped[1], swapped[2]);
  std::vector<Json> mixed(parts.begin(), parts.end());
  // Takes the same position from an image of equal size, so the id is what gives it away as
  // foreign.
  mixed[1] = other[1];
  Json tooMany = parts[0];
  // Only the first part claims too many. The later parts are normal and must not start an image by
  // themselves.
  tooMany["parts"] = kMaxScreenshotParts + 1;
  std::vector<Json> oversized{tooMany};
  for (std::size_t i = 1; i < parts.size(); ++i) oversized.push_back(parts[i]);
  const Case cases[] = {{"a part missing", missing},
                        {"two parts swapped", swapped},
                        {"a part of another image", mixed},
                        {"more parts than any image may have", oversized}};
  for (const auto& c : cases) {
    ScreenshotAssembly assembly;
    for (const auto& m : c.sequence) EXPECT_FALSE(assembly.add(m)) << c.what;
  }

  // After a broken image the next one still arrives whole; a single-form
  // image in the middle of parts replaces them.
  ScreenshotAssembly assembly;
  // Leaves an image unfinished on purpose. The small one must come out at once, and then the full
  // sequence must join on the same assembly.
  assembly.add(parts[0]);
  const Bytes small = noise(100);
  EXPECT_EQ(assembly.add(screenshotData(small)), small);
  std::optional<Bytes> image;
  for (const auto& m : parts) image = assembly.add(m);
  ASSERT_TRUE(image);
  EXPECT_TRUE(*image == png);
}

}  // namespace
}  // namespace vx::control
