// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping from webrtcbin's statistics to the standard report names,
// fed with a reply structure built like webrtcbin 1.22 builds it.
#include "app/services/webrtc/gst/gst_stats_mapper.h"

#include <gst/webrtc/webrtc.h>
#include <gtest/gtest.h>

#include "app/services/webrtc/gst/gst_handles.h"

namespace vx::webrtc::gst {
namespace {

// Builds a statistics reply entry by entry. gtest constructs a new fixture for each test, so
// reply_ starts empty every time, while GStreamer is initialised once for the suite.
class GstStatsMapperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  // Takes over fields: gst_structure_set copies the nested structure into the reply, so the
  // original is freed here and the caller must not touch it again. The id is both the entry's name
  // in the reply and its "id" field; adding the same id twice would replace the first entry.
  void add(const char* id, GstWebRTCStatsType type, GstStructure* fields) {
    gst_structure_set(fields, "id", G_TYPE_STRING, id, "type", GST_TYPE_WEBRTC_STATS_TYPE, type, nullptr);
    gst_structure_set(reply_.get(), id, GST_TYPE_STRUCTURE, fields, nullptr);
    gst_structure_free(fields);
  }
  // Throws for a missing id, so the test fails with that id in the message. The result refers into
  // rs, which must outlive it.
  const StatsReport& get(const std::vector<StatsReport>& rs, const std::string& id) {
    for (const auto& r : rs)
      if (r.id == id) return r;
    throw std::runtime_error("no report " + id);
  }

  StructurePtr reply_{gst_structure_new_empty("application/x-webrtc-stats")};
};

TEST_F(GstStatsMapperTest, RenamesFieldsRetypesCandidatesAndFillsMeasuredFigures) {
  // This link is what marks pair_1 as the selected pair; the pair entries themselves carry no such
  // sign.
  add("transport_1", GST_WEBRTC_STATS_TRANSPORT,
      gst_structure_new("s", "selected-candidate-pair-id", G_TYPE_STRING, "pair_1", nullptr));
  add("pair_1", GST_WEBRTC_STATS_CANDIDATE_PAIR,
      gst_structure_new("s", "local-candidate-id", G_TYPE_STRING, "cand_a", "remote-candidate-id", G_TYPE_STRING,
                        "cand_b", nullptr));
  add("pair_2", GST_WEBRTC_STATS_CANDIDATE_PAIR,
      gst_structure_new("s", "local-candidate-id", G_TYPE_STRING, "cand_c", nullptr));
  // webrtcbin swaps the two candidate types; the pair's ids tell the truth.
  add("cand_a", GST_WEBRTC_STATS_REMOTE_CANDIDATE,
      gst_structure_new("s", "candidate-type", G_TYPE_STRING, "host", nullptr));
  add("cand_b", GST_WEBRTC_STATS_LOCAL_CANDIDATE,
      gst_structure_new("s", "candidate-type", G_TYPE_STRING, "relay", nullptr));
  // Two round-trip times are offered, 0.012 and 0.008; the selected pair is expected to show
  // 0.012, neither the smaller one nor their mean.
  add("rin_video", GST_WEBRTC_STATS_REMOTE_INBOUND_RTP,
      gst_structure_new("s", "round-trip-time", G_TYPE_DOUBLE, 0.012, nullptr));
  add("rin_audio", GST_WEBRTC_STATS_REMOTE_INBOUND_RTP,
      gst_structure_new("s", "round-trip-time", G_TYPE_DOUBLE, 0.008, nullptr));
  // Has a payload type but no media type; 96 is also the payload type in the facts for in_1, which
  // supply "video/H264".
  add("codec_in", GST_WEBRTC_STATS_CODEC, gst_structure_new("s", "payload-type", G_TYPE_UINT, 96u, nullptr));
  add("codec_out", GST_WEBRTC_STATS_CODEC,
      gst_structure_new("s", "payload-type", G_TYPE_UINT, 102u, "mime-type", G_TYPE_STRING, "video/H264", nullptr));
  // The arguments are variadic and read back by the GType before them, so a 64-bit field needs an
  // explicit guint64; a plain int literal would have the wrong width.
  add("in_1", GST_WEBRTC_STATS_INBOUND_RTP,
      gst_structure_new("s", "ssrc", G_TYPE_UINT, 1234u, "codec-id", G_TYPE_STRING, "codec_in", "bytes-received",
                        G_TYPE_UINT64, guint64{5000}, nullptr));
  // With neither payload type nor media type, this codec can only be resolved through in_2, which
  // names it and shares ssrc 4321 with the third set of facts.
  add("codec_bare", GST_WEBRTC_STATS_CODEC, gst_structure_new_empty("s"));
  add("in_2", GST_WEBRTC_STATS_INBOUND_RTP,
      gst_structure_new("s", "ssrc", G_TYPE_UINT, 4321u, "codec-id", G_TYPE_STRING, "codec_bare", nullptr));
  // No facts carry ssrc 7, yet the stream has received 3 packets, so it stays in the report, just
  // without a kind.
  add("in_unknown", GST_WEBRTC_STATS_INBOUND_RTP,
      gst_structure_new("s", "ssrc", G_TYPE_UINT, 7u, "packets-received", G_TYPE_UINT64, guint64{3}, nullptr));
  // The RTCP side of a send-only transceiver: nothing received, no track.
  add("in_sendonly", GST_WEBRTC_STATS_INBOUND_RTP,
      gst_structure_new("s", "ssrc", G_TYPE_UINT, 998u, "packets-received", G_TYPE_UINT64, guint64{0}, nullptr));
  // The RTCP side of a receive-only transceiver: no sender behind it.
  add("out_recvonly", GST_WEBRTC_STATS_OUTBOUND_RTP,
      gst_structure_new("s", "ssrc", G_TYPE_UINT, 999u, "kind", G_TYPE_STRING, "video", "bytes-sent", G_TYPE_UINT64,
                        guint64{0}, nullptr));
  // Has no ssrc of its own; what ties it to the outbound facts is payload type 102, reached
  // through codec_out.
  add("out_1", GST_WEBRTC_STATS_OUTBOUND_RTP,
      gst_structure_new("s", "codec-id", G_TYPE_STRING, "codec_out", "bytes-sent", G_TYPE_UINT64, guint64{777},
                        nullptr));

  MediaFacts in;
  in.kind = TrackKind::video;
  in.payloadType = 96;
  in.ssrc = 1234;
  in.mimeType = "video/H264";
  in.frames = 42;
  in.width = 1280;
  in.height = 720;
  MediaFacts out;
  out.outbound = true;
  out.payloadType = 102;
  out.frames = 60;
  out.width = 1920;
  out.height = 1080;
  out.framesPerSecond = 29.5;

  // Same stream figures under another ssrc, with payload type -1 so that no codec can be matched
  // by number.
  MediaFacts in2 = in;
  in2.ssrc = 4321;
  in2.payloadType = -1;
  const auto rs = GstStatsMapper::map(reply_.get(), {in, out, in2});
  // 16 entries go in and two are dropped, in_sendonly and out_recvonly, which leaves 14.
  ASSERT_EQ(rs.size(), 14u);
  // A codec without payload type learns its media type from the stream using it.
  EXPECT_EQ(get(rs, "codec_bare").values["mimeType"], "video/H264");
  EXPECT_EQ(get(rs, "transport_1").values["selectedCandidatePairId"], "pair_1");
  const Json& pair = get(rs, "pair_1").values;
  EXPECT_EQ(pair["localCandidateId"], "cand_a");
  // Neither "nominated" nor "state" was in the reply; both follow from the transport's selected
  // pair id.
  EXPECT_EQ(pair["nominated"], true);
  EXPECT_EQ(pair["state"], "succeeded");
  EXPECT_DOUBLE_EQ(pair["currentRoundTripTime"].get<double>(), 0.012);
  EXPECT_EQ(get(rs, "pair_2").values["nominated"], false);
  // The reply does hold round-trip times, but they belong to the selected pair alone.
  EXPECT_FALSE(get(rs, "pair_2").values.contains("currentRoundTripTime"));
  // Added as a remote candidate, but pair_1 names it as its local one, and the pair decides.
  EXPECT_EQ(get(rs, "cand_a").type, "local-candidate");
  EXPECT_EQ(get(rs, "cand_b").type, "remote-candidate");
  EXPECT_EQ(get(rs, "cand_b").values["candidateType"], "relay");
  EXPECT_EQ(get(rs, "codec_in").values["mimeType"], "video/H264");
  EXPECT_EQ(get(rs, "codec_out").values["mimeType"], "video/H264");

  const Json& inbound = get(rs, "in_1").values;
  EXPECT_EQ(inbound["kind"], "video");
  EXPECT_EQ(inbound["codecId"], "codec_in");
  EXPECT_EQ(inbound["bytesReceived"], 5000);
  // The byte count above comes from the reply, whereas the frame count and size come from the
  // facts with ssrc 1234.
  EXPECT_EQ(inbound["framesDecoded"], 42);
  EXPECT_EQ(inbound["frameWidth"], 1280);
  EXPECT_EQ(inbound["frameHeight"], 720);
  EXPECT_FALSE(get(rs, "in_unknown").values.contains("kind"));

  const Json& outbound = get(rs, "out_1").values;
  EXPECT_EQ(outbound["kind"], "video");
  EXPECT_EQ(outbound["bytesSent"], 777);
  EXPECT_EQ(outbound["frameWidth"], 1920);
  EXPECT_DOUBLE_EQ(outbound["framesPerSecond"].get<double>(), 29.5);
  // The outbound facts have 60 frames, which must not turn up under the name for received ones.
  EXPECT_FALSE(outbound.contains("framesDecoded"));
  for (const auto& r : rs) {
    EXPECT_NE(r.id, "out_recvonly") << "an outbound stream without a sender is reported";
    EXPECT_NE(r.id, "in_sendonly") << "an inbound stream that never received is reported";
  }
}

// Without a transport entry nothing says which pair is in use, so the pair gets neither a
// nomination nor a state.
TEST_F(GstStatsMapperTest, WithoutSelectedPairNoPairIsNominatedAndAudioGetsNoFrameFigures) {
  add("pair_1", GST_WEBRTC_STATS_CANDIDATE_PAIR,
      gst_structure_new("s", "local-candidate-id", G_TYPE_STRING, "cand_a", nullptr));
  add("in_a", GST_WEBRTC_STATS_INBOUND_RTP, gst_structure_new("s", "ssrc", G_TYPE_UINT, 5u, nullptr));
  MediaFacts audio;
  audio.kind = TrackKind::audio;
  audio.ssrc = 5;
  // Deliberately not zero: the missing framesDecoded below is then due to the audio kind and not
  // to an empty count.
  audio.frames = 9;
  const auto rs = GstStatsMapper::map(reply_.get(), {audio});
  EXPECT_EQ(get(rs, "pair_1").values["nominated"], false);
  EXPECT_FALSE(get(rs, "pair_1").values.contains("state"));
  EXPECT_EQ(get(rs, "in_a").values["kind"], "audio");
  EXPECT_FALSE(get(rs, "in_a").values.contains("framesDecoded"));
  // A null reply is valid input and gives an empty list.
  EXPECT_TRUE(GstStatsMapper::map(nullptr, {}).empty());
}

// Each hyphen goes and the letter after it becomes upper case, so "round-trip-time" gives
// "roundTripTime"; names without a hyphen, and the empty name, come back unchanged.
TEST(GstStatsMapperNames, CamelCasesHyphenatedNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bytes-received", "bytesReceived"},
      {"selected-candidate-pair-id", "selectedCandidatePairId"},
      {"ssrc", "ssrc"},
      {"round-trip-time", "roundTripTime"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(GstStatsMapper::camelCase(in), out) << in;
}

}  // namespace
}  // namespace vx::webrtc::gst
