// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/services/session/sdp_h264_preference.h"

namespace vx {
namespace {

struct Case {
  // Becomes the end of the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  std::string sdp;
  std::string expected;
};

class PreferH264Test : public ::testing::TestWithParam<Case> {};

TEST_P(PreferH264Test, MovesH264PayloadsToTheFrontOfVideoLines) {
  EXPECT_EQ(preferH264(GetParam().sdp), GetParam().expected);
}

// Payloads 102 and 108 are H264. 103 appears in the first case without an entry here and counts as
// one of the others.
const std::string kRtpmaps =
    "a=rtpmap:96 VP8/90000\r\na=rtpmap:102 H264/90000\r\na=rtpmap:108 H264/90000\r\na=rtpmap:97 rtx/90000";

// In the first case 96 97 102 103 108 becomes 102 108 96 97 103: both groups keep their inner
// order.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferH264Test,
    ::testing::Values(
        Case{"TwoH264TypesGoFirstInDeclaredOrder",
             "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 97 102 103 108\r\n" + kRtpmaps,
             "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 102 108 96 97 103\r\n" + kRtpmaps},
        Case{"WithoutH264TheTextIsUnchanged", "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=rtpmap:96 VP8/90000\r\n",
             "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=rtpmap:96 VP8/90000\r\n"},
        Case{"AudioLinesAreLeftAlone",
             "m=audio 9 UDP/TLS/RTP/SAVPF 111 102\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 102\r\na=rtpmap:102 H264/90000",
             "m=audio 9 UDP/TLS/RTP/SAVPF 111 102\r\nm=video 9 UDP/TLS/RTP/SAVPF 102 96\r\na=rtpmap:102 H264/90000"},
        Case{"H264DeclaredButNotListedIsNotAdded", "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=rtpmap:102 H264/90000",
             "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=rtpmap:102 H264/90000"},
        Case{"LowerCaseCodecNameIsNotH264", "m=video 9 UDP/TLS/RTP/SAVPF 96 102\r\na=rtpmap:102 h264/90000",
             "m=video 9 UDP/TLS/RTP/SAVPF 96 102\r\na=rtpmap:102 h264/90000"},
        Case{"EveryVideoLineIsRewritten",
             "m=video 9 RTP 96 102\r\nm=video 9 RTP 102 96 98\r\na=rtpmap:102 H264/90000\r\na=rtpmap:102 H264/90000",
             "m=video 9 RTP 102 96\r\nm=video 9 RTP 102 96 98\r\na=rtpmap:102 H264/90000\r\na=rtpmap:102 H264/90000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
