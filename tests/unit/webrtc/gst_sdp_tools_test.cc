// SPDX-License-Identifier: GPL-3.0-or-later
// Readings of SDP text around webrtcbin: the offered H.264 payload type and
// the mid <-> m-line index mapping used for trickled candidates.
#include "app/services/webrtc/gst/gst_sdp_tools.h"

#include <gtest/gtest.h>

namespace vx::webrtc::gst {
namespace {

const std::string kOffer =
    "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\na=rtpmap:111 OPUS/48000/2\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 97 102 108\r\na=mid:video1\r\na=rtpmap:97 VP8/90000\r\n"
    "a=rtpmap:102 H264/90000\r\na=fmtp:102 packetization-mode=0\r\n"
    "a=rtpmap:108 H264/90000\r\na=fmtp:108 level-asymmetry-allowed=1;packetization-mode=1\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:2\r\n";

TEST(GstSdpToolsTest, FindsTheOfferedH264PayloadTypePreferringPacketizationMode1) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {kOffer, 108},
      {"m=video 9 RTP/AVP 96\na=rtpmap:96 H264/90000\n", 96},
      {"m=video 9 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n", std::nullopt},
      // H.264 in an audio section is not the video codec.
      {"m=audio 9 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [sdp, pt] : cases) EXPECT_EQ(GstSdpTools::h264PayloadType(sdp), pt) << sdp;
}

TEST(GstSdpToolsTest, MapsMidsAndMLineIndexesBothWays) {
  EXPECT_EQ(GstSdpTools::midOfMLine(kOffer, 0), "audio0");
  EXPECT_EQ(GstSdpTools::midOfMLine(kOffer, 2), "2");
  EXPECT_EQ(GstSdpTools::midOfMLine(kOffer, 3), std::nullopt);
  EXPECT_EQ(GstSdpTools::midOfMLine(kOffer, -1), std::nullopt);
  EXPECT_EQ(GstSdpTools::mLineOfMid(kOffer, "video1"), 1);
  EXPECT_EQ(GstSdpTools::mLineOfMid(kOffer, "2"), 2);
  EXPECT_EQ(GstSdpTools::mLineOfMid(kOffer, "video"), std::nullopt);
}

}  // namespace
}  // namespace vx::webrtc::gst
