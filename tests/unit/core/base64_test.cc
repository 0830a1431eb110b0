// SPDX-License-Identifier: GPL-3.0-or-later
// Base64: the RFC 4648 vectors both ways, the lenient decoder's tolerance
// and the strict decoder's refusals.
#include "base/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64::encode(bytesOf(plain)), encoded);
    EXPECT_EQ(base64::decode(encoded), bytesOf(plain));
    EXPECT_EQ(base64::decodeStrict(encoded), bytesOf(plain));
  }
  const std::vector<std::uint8_t> high{0xfb, 0xff, 0xfe};
  EXPECT_EQ(base64::encode(high), "+//+");
  EXPECT_EQ(base64::decodeStrict("+//+"), high);
}

TEST(Base64, TheStrictDecoderRefusesWhatTheLenientOneSkips) {
  const char* malformed[] = {"Zg=", "Zm9v\n", "Zm-v", "Z===", "Zg==Zg==", "=Zm9", "Zm 9v", "Zm9v_A=="};
  for (const char* text : malformed) {
    EXPECT_EQ(base64::decodeStrict(text), std::nullopt) << text;
  }
  // Characters outside the alphabet are skipped by the lenient decoder.
  EXPECT_EQ(base64::decode("Zm9v\nYmFy"), bytesOf("foobar"));
}

}  // namespace
}  // namespace vx
