// SPDX-License-Identifier: GPL-3.0-or-later
// Two peer connections of the GStreamer stack in one process, on the X
// server named by $DISPLAY: negotiation, data channels, screen video,
// statistics, encoder parameters, track replacement, a foreign payload
// type, and closing.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/services/webrtc/gst/gst_local_track.h"
#include "app/services/webrtc/gst/gst_peer_connection.h"
#include "app/services/webrtc/gst/gst_rtp_sender.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/support/loop.h"
#include "tests/support/webrtc_loopback_pair.h"

namespace vx::webrtc::gst {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;
using Bytes = std::vector<std::uint8_t>;

// Byte i is (seed + 7 * i) mod 256, so seed 1 gives 1, 8, 15. Because 7 and 256 share no factor,
// the sequence repeats only after 256 bytes, and a shifted or truncated message shows up in a
// plain comparison.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// Returns the first report of the type that passes the predicate; a null predicate accepts each
// one. The pointer goes into the caller's vector, so it must be looked up again after the vector
// is reassigned.
const StatsReport* findReport(const std::vector<StatsReport>& reports, const std::string& type,
                              const std::function<bool(const Json&)>& pred = nullptr) {
  for (const auto& r : reports)
    if (r.type == type && (!pred || pred(r.values))) return &r;
  return nullptr;
}

// Statistics reports refer to one another by id, and this follows such a reference. An id that no
// report carries gives null, and the returned pointer lives only as long as the vector's current
// contents.
const StatsReport* findId(const std::vector<StatsReport>& reports, const std::string& id) {
  for (const auto& r : reports)
    if (r.id == id) return &r;
  return nullptr;
}

// The default makes a report without a "kind" count as not video instead of throwing.
bool isVideo(const Json& v) { return v.value("kind", "") == "video"; }

class GstPeerConnectionTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so without a display each test
  // fails here with this message rather than deep inside a capture.
  void SetUp() override { ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X server"; }

  // Waits for frames of the given size on the client's renderer.
  bool framesOfSize(test::WebRtcLoopbackPair& pair, int w, int h, std::chrono::milliseconds limit = 20s) {
    return runLoopUntil(
        [&] {
          auto f = pair.renderer->currentFrame();
          // The size check goes by the stride, not by width times pixel size, since rows may be
          // padded; a buffer that doesn't hold exactly all its rows doesn't count as a frame.
          return f && f->width == w && f->height == h && f->pixels &&
                 f->pixels->size() == static_cast<std::size_t>(f->stride) * f->height;
        },
        limit);
  }

  // The frame rate of the caps the encoder receives (0 before any).
  static int encodedFrameRate(GstRtpSender& sender) {
    // These defaults survive when the pad, its caps or the framerate field is missing, which
    // yields the documented 0.
    int n = 0, d = 1;
    // Both the pad and its caps come back as references owned by the caller, hence the two unrefs
    // below.
    if (GstPad* pad = gst_element_get_static_pad(sender.encoder(), "sink")) {
      if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d);
        gst_caps_unref(caps);
      }
      gst_object_unref(pad);
    }
    // Integer division drops the fraction: 30000/1001 would read as 29, so compare only with whole
    // rates.
    return d > 0 ? n / d : 0;
  }

  // A fixture member, so it outlives the connection pairs, which are locals of the test bodies.
  GstWebRtcStack stack;
};

TEST_F(GstPeerConnectionTest, SessionConnectsCarriesChannelsScreenVideoAndStatistics) {
  test::WebRtcLoopbackPair pair(stack);
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_TRUE(pair.waitConnected()) << "client " << peerConnectionStateName(pair.client->connectionState()) << ", host "
                                    << peerConnectionStateName(pair.host->connectionState());

  // The host learns each channel by its label, with its ordering.
  ASSERT_TRUE(runLoopUntil([&] { return pair.hostChannels.size() == 3; }, 15s));
  EXPECT_TRUE(pair.hostChannels.at("control")->ordered());
  EXPECT_TRUE(pair.hostChannels.at("files")->ordered());
  EXPECT_FALSE(pair.hostChannels.at("stats")->ordered());
  // Both ends have to be open before the first send below; the host knowing a channel's label
  // doesn't yet mean that it can carry messages.
  for (auto& [label, ch] : pair.clientChannels) {
    auto& other = pair.hostChannels.at(label);
    ASSERT_TRUE(runLoopUntil(
        [&] { return ch->state() == DataChannelState::open && other->state() == DataChannelState::open; }, 15s))
        << label;
  }

  // Messages both ways, up to the transport's limit; one byte more is refused.
  struct Case {
    std::string label;
    bool fromClient;
    std::size_t size;
  };
  const std::vector<Case> cases = {{"control", true, 1},
                                   {"control", false, 300},
                                   {"files", true, kMaxDataChannelMessage},
                                   {"files", false, kMaxDataChannelMessage},
                                   {"stats", false, 64}};
  for (const auto& c : cases) {
    auto& from = c.fromClient ? pair.clientChannels.at(c.label) : pair.hostChannels.at(c.label);
    auto& to = c.fromClient ? pair.hostChannels.at(c.label) : pair.clientChannels.at(c.label);
    std::vector<Bytes> got;
    // The listener is attached before the send, so a message that arrives quickly can't be missed.
    auto sub = to->messages().listen([&](const Bytes& b) { got.push_back(b); });
    // The seed is the low byte of the size, for example 44 for 300 bytes, which makes payloads of
    // different sizes start differently.
    const Bytes sent = pattern(c.size, static_cast<std::uint8_t>(c.size));
    await(from->send(sent));
    ASSERT_TRUE(runLoopUntil([&] { return !got.empty(); }, 10s)) << c.label << " " << c.size;
    EXPECT_EQ(got.front(), sent) << c.label << " " << c.size;
  }
  // The refusal has to come from each side's own send, through the awaited result.
  for (auto* side : {&pair.clientChannels, &pair.hostChannels})
    EXPECT_THROW(await(side->at("files")->send(Bytes(kMaxDataChannelMessage + 1))), std::runtime_error);

  // The client shows the host's whole screen.
  ASSERT_TRUE(framesOfSize(pair, 1920, 1080));
  EXPECT_GT(pair.renderer->framesRendered(), 0u);
  EXPECT_EQ(pair.renderer->videoWidth(), 1920);
  ASSERT_EQ(pair.clientTracks.size(), 1u) << "the host sends video only (no sound server)";

  // Client statistics under the standard names.
  std::vector<StatsReport> reports;
  ASSERT_TRUE(runLoopUntil(
      [&] {
        // Each poll replaces the vector, so the report found in here is not kept; the lookup is
        // repeated once the wait has succeeded.
        reports = await(pair.client->getStats());
        auto* in = findReport(reports, "inbound-rtp", isVideo);
        return in && in->values.value("framesDecoded", 0) > 0;
      },
      15s));
  auto* in = findReport(reports, "inbound-rtp", isVideo);
  EXPECT_EQ(in->values.value("frameWidth", 0), 1920);
  EXPECT_EQ(in->values.value("frameHeight", 0), 1080);
  EXPECT_GT(in->values.value("bytesReceived", 0), 0);
  // From here on the test walks the links between reports: the inbound stream names its codec, the
  // transport names its selected candidate pair, and the pair names its local and remote
  // candidates. A broken link gives null and stops the test before it is dereferenced.
  auto* codec = findId(reports, in->values.value("codecId", ""));
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->values.value("mimeType", ""), "video/H264");
  auto* transport = findReport(reports, "transport");
  ASSERT_NE(transport, nullptr);
  auto* selected = findId(reports, transport->values.value("selectedCandidatePairId", ""));
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->type, "candidate-pair");
  auto* local = findId(reports, selected->values.value("localCandidateId", ""));
  auto* remote = findId(reports, selected->values.value("remoteCandidateId", ""));
  ASSERT_NE(local, nullptr);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(local->type, "local-candidate");
  EXPECT_EQ(remote->type, "remote-candidate");
  // The four ICE candidate types. Any of them will do, because which one wins depends on the
  // machine's network.
  const std::set<std::string> types = {"host", "srflx", "prflx", "relay"};
  EXPECT_TRUE(types.count(local->values.value("candidateType", ""))) << local->values.dump();

  // Host statistics: sent video.
  std::vector<StatsReport> hostReports;
  ASSERT_TRUE(runLoopUntil(
      [&] {
        hostReports = await(pair.host->getStats());
        auto* out = findReport(hostReports, "outbound-rtp", isVideo);
        // A still screen sends a frame a second: some half-second windows
        // hold none.
        return out && out->values.value("bytesSent", 0) > 0 && out->values.value("framesPerSecond", 0.0) > 0;
      },
      15s));
  auto* out = findReport(hostReports, "outbound-rtp", isVideo);
  EXPECT_EQ(out->values.value("frameWidth", 0), 1920);
  EXPECT_GT(out->values.value("framesPerSecond", 0.0), 0.0);
}

TEST_F(GstPeerConnectionTest, SenderParametersAndTrackReplacementApplyWithoutRenegotiation) {
  test::WebRtcLoopbackPair pair(stack);
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_TRUE(pair.waitConnected());
  ASSERT_TRUE(framesOfSize(pair, 1920, 1080));
  // The downcast gives access to the encoder and rate limiter elements, whose properties show what
  // was really applied.
  auto* sender = dynamic_cast<GstRtpSender*>(pair.hostSender.get());
  ASSERT_NE(sender, nullptr);

  struct Case {
    RtpEncoding encoding;
    guint kbps;
    int maxRate;
    int width, height;
  };
  // An encoding lists maximum bitrate, minimum bitrate, frame rate and downscale factor. Bits
  // become kilobits (8000000 gives 8000), and the size is the 1920x1080 screen divided by the
  // factor: 1.5 gives 1280x720, 2.0 gives 960x540.
  const std::vector<Case> cases = {
      {{8000000, 1000000, 60.0, 1.5}, 8000, 60, 1280, 720},
      {{12000000, 2000000, 30.0, 1.0}, 12000, 30, 1920, 1080},
      // The minimum wins over a lower maximum.
      {{500000, 2500000, 15.0, 2.0}, 2500, 15, 960, 540},
  };
  // The cases run on one sender, each starting from the state the last one left.
  for (const auto& c : cases) {
    await(pair.hostSender->setParameters(RtpParameters{{c.encoding}}));
    guint kbps = 0;
    int maxRate = 0;
    // Read once without polling: the properties must already be set when setParameters completes.
    // The frame size and caps below are waited for, as they change only when new frames flow
    // through.
    g_object_get(sender->encoder(), "bitrate", &kbps, nullptr);
    g_object_get(sender->rateLimiter(), "max-rate", &maxRate, nullptr);
    EXPECT_EQ(kbps, c.kbps);
    EXPECT_EQ(maxRate, c.maxRate);
    EXPECT_TRUE(framesOfSize(pair, c.width, c.height)) << c.width << "x" << c.height;
    // The screen was captured at 30 frames per second: the capture itself
    // follows the limit, up as well as down, so 60 is really encoded.
    EXPECT_TRUE(runLoopUntil([&] { return encodedFrameRate(*sender) == c.maxRate; }, 10s))
        << "encoder input at " << encodedFrameRate(*sender) << " frames/s, limit " << c.maxRate;
    ASSERT_EQ(pair.hostSender->parameters().encodings.size(), 1u);
  }
  // A factor below 1 would enlarge the picture and is rejected as an invalid argument.
  EXPECT_THROW(await(pair.hostSender->setParameters(RtpParameters{{RtpEncoding{{}, {}, {}, 0.5}}})),
               std::invalid_argument);

  // Another region of the screen on the same sender: no new offer, new size.
  await(pair.hostSender->setParameters(RtpParameters{{RtpEncoding{{}, {}, {}, 1.0}}}));
  // The scale was put back to 1.0 first; with the last case's 2.0 this 960x1080 region would
  // arrive as 480x540.
  DisplayMediaOptions left;
  left.region = CaptureRegion{0, 0, 960, 1080};
  auto region = await(stack.getDisplayMedia(left));
  auto leftHalf = region->tracks().front();
  await(pair.hostSender->replaceTrack(leftHalf));
  EXPECT_EQ(pair.hostSender->track(), leftHalf);
  EXPECT_TRUE(framesOfSize(pair, 960, 1080));
  EXPECT_EQ(pair.client->connectionState(), PeerConnectionState::connected);
  // The old track is free again and can go back on the sender.
  await(pair.hostSender->replaceTrack(pair.capture->tracks().front()));
  EXPECT_TRUE(framesOfSize(pair, 1920, 1080));
}

TEST_F(GstPeerConnectionTest, AnswerFollowsTheOfferedH264PayloadType) {
  test::WebRtcLoopbackPair pair(stack);
  // Renumber H.264 in the offer, as other stacks do.
  pair.rewriteOffer = [](const std::string& sdp) {
    // The matches point into the SDP string, so the payload type is copied out below before any
    // rewriting. Only the first H.264 entry is renumbered.
    std::smatch m;
    const std::regex rtpmap(R"(a=rtpmap:(\d+) H264/90000)");
    if (!std::regex_search(sdp, m, rtpmap)) return sdp;
    const std::string pt = m[1];
    // "$01" is the two-digit form of group 1; "$1102" would be read as group 11 followed by "02".
    // The trailing space matches the whole number only, so with 96 "a=rtpmap:96 H264/90000"
    // becomes "a=rtpmap:102 H264/90000".
    std::string out = std::regex_replace(sdp, std::regex("(a=(rtpmap|fmtp|rtcp-fb):)" + pt + " "), "$01102 ");
    // The media line must change along with the attributes. The pattern finds the type only as the
    // first format listed, and the word boundary keeps 96 from matching the start of a longer
    // number.
    return std::regex_replace(out, std::regex("(m=video \\d+ [A-Z/]+ )" + pt + "\\b"), "$01102");
  };
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_NE(pair.answer.sdp.find("a=rtpmap:102 H264/90000"), std::string::npos) << pair.answer.sdp;
  const auto video = pair.answer.sdp.find("m=video");
  ASSERT_NE(video, std::string::npos);
  const auto next = pair.answer.sdp.find("m=", video + 1);
  // If video is the last section, next is npos and the length is still larger than what remains,
  // so substr runs to the end.
  const std::string section = pair.answer.sdp.substr(video, next - video);
  EXPECT_NE(section.find("a=sendonly"), std::string::npos) << section;
  ASSERT_TRUE(pair.waitConnected());
  EXPECT_TRUE(framesOfSize(pair, 1920, 1080));
}

TEST_F(GstPeerConnectionTest, CandidatesAreRoutedByMidWhenTheIndexIsMissing) {
  auto lone = await(stack.createPeerConnection(PeerConnectionConfig{}));
  // Without a remote description there is no media section to attach a candidate to, even with
  // both mid and index given.
  EXPECT_THROW(await(lone->addCandidate(IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", "0", 0})),
               std::runtime_error)
      << "no remote description yet";
  await(lone->close());

  test::WebRtcLoopbackPair pair(stack);
  int relayed = 0;
  // Set before negotiate, so that it sees the candidates being relayed. Dropping the index leaves
  // the mid as the only way to find the media section, so the mid is checked first.
  pair.rewriteCandidate = [&](IceCandidate c) {
    EXPECT_TRUE(c.sdpMid.has_value());
    c.sdpMLineIndex.reset();
    ++relayed;
    return c;
  };
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_TRUE(pair.waitConnected());
  EXPECT_GT(relayed, 0);
  EXPECT_EQ(pair.candidatesAdded, relayed);
  EXPECT_EQ(pair.candidatesFailed, 0);
  // With a remote description in place, an unknown mid is a bad argument, unlike the runtime error
  // for the premature candidate above.
  EXPECT_THROW(await(pair.client->addCandidate(IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", "nope", {}})),
               std::invalid_argument);
}

TEST_F(GstPeerConnectionTest, DisplaySourcesAndCaptureRegionsAreChecked) {
  auto sources = await(stack.desktopSources());
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front().id, "screen:0");

  struct Case {
    std::optional<CaptureRegion> region;
    std::optional<std::string> sourceId;
    bool ok;
    int width, height;
  };
  // A region is x, y, width, height and must lie within the screen: x 1000 plus width 960 ends at
  // 1960, past 1920, and is refused. So are an empty width, an unknown screen and a window id.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true, 1920, 1080},
      {std::nullopt, std::string("screen:0"), true, 1920, 1080},
      {CaptureRegion{960, 0, 960, 1080}, std::nullopt, true, 960, 1080},
      {CaptureRegion{1, 1, 101, 51}, std::nullopt, true, 100, 50},  // odd sizes become even
      {CaptureRegion{1000, 0, 960, 1080}, std::nullopt, false, 0, 0},
      {CaptureRegion{0, 0, 0, 10}, std::nullopt, false, 0, 0},
      {std::nullopt, std::string("screen:99"), false, 0, 0},
      {std::nullopt, std::string("window:1"), false, 0, 0},
  };
  for (const auto& c : cases) {
    DisplayMediaOptions o;
    o.region = c.region;
    o.sourceId = c.sourceId;
    if (!c.ok) {
      EXPECT_ANY_THROW(await(stack.getDisplayMedia(o))) << c.sourceId.value_or("region");
      continue;
    }
    auto stream = await(stack.getDisplayMedia(o));
    ASSERT_EQ(stream->tracks().size(), 1u);
    auto track = std::dynamic_pointer_cast<GstLocalTrack>(stream->tracks().front());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->kind(), TrackKind::video);
    EXPECT_EQ(track->format().width, c.width);
    EXPECT_EQ(track->format().height, c.height);
    // The track pointer held here keeps the object alive, so its state can still be read after the
    // stream has been disposed of.
    stream->dispose();
    EXPECT_TRUE(track->stopped());
  }
}

TEST_F(GstPeerConnectionTest, CloseReleasesThePipelineAndEndsChannels) {
  test::WebRtcLoopbackPair pair(stack);
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_TRUE(pair.waitConnected());
  ASSERT_TRUE(runLoopUntil([&] { return pair.clientChannels.at("control")->state() == DataChannelState::open; }, 15s));

  auto* gpc = dynamic_cast<GstPeerConnection*>(pair.client.get());
  ASSERT_NE(gpc, nullptr);
  gpointer pipeline = gpc->pipeline();
  // GObject sets this variable to null when the pipeline goes away, which lets the test observe
  // the release without holding a reference of its own.
  g_object_add_weak_pointer(G_OBJECT(pipeline), &pipeline);
  std::vector<PeerConnectionState> states;
  auto sub = pair.client->connectionStates().listen([&](const PeerConnectionState& s) { states.push_back(s); });

  await(pair.client->close());
  EXPECT_EQ(pair.client->connectionState(), PeerConnectionState::closed);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), PeerConnectionState::closed);
  // The channel has to be closed as soon as close() completes; there is no wait here.
  EXPECT_EQ(pair.clientChannels.at("control")->state(), DataChannelState::closed);
  EXPECT_THROW(await(pair.clientChannels.at("control")->send(Bytes{1})), std::runtime_error);
  EXPECT_THROW(await(pair.client->createOffer()), std::runtime_error);
  await(pair.client->close());  // a second close does nothing

  // The test drops its own channels, tracks, renderer stream and connection before it waits, since
  // a reference kept through one of them could keep the pipeline alive and fail the check.
  sub.cancel();
  pair.clientChannels.clear();
  pair.clientTracks.clear();
  pair.renderer->setStream(nullptr);
  pair.client.reset();
  test::runLoopUntil([&] { return pipeline == nullptr; }, 5s);
  EXPECT_EQ(pipeline, nullptr) << "the client's pipeline is still referenced";
  // If the pipeline is still alive, the weak pointer must be removed, or GObject would later write
  // null into a local variable that no longer exists.
  if (pipeline) g_object_remove_weak_pointer(G_OBJECT(pipeline), &pipeline);
}

}  // namespace
}  // namespace vx::webrtc::gst
