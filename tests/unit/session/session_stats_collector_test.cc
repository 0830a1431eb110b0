// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "app/services/session/session_stats_collector.h"

namespace vx {
namespace {

using webrtc::StatsReport;

// The collector takes its sample times in microseconds, so 1 * kSecond and 3 * kSecond are two
// seconds apart.
constexpr std::int64_t kSecond = 1'000'000;

StatsReport report(const char* id, const char* type, Json values) { return StatsReport{id, type, std::move(values)}; }

// The ids L1 and R1 are what the candidate pairs in the tests refer to through localCandidateId
// and remoteCandidateId.
std::vector<StatsReport> candidates(const char* localType, const char* remoteType) {
  return {report("L1", "local-candidate", {{"candidateType", localType}}),
          report("R1", "remote-candidate", {{"candidateType", remoteType}})};
}

// A relay candidate on either side makes the whole path a relay; any other combination in the
// table counts as peer to peer.
TEST(SessionStatsCollectorTest, TheSelectedPairGivesTransportAndRoundTrip) {
  struct Case {
    const char* name;
    const char* local;
    const char* remote;
    Transport expected;
  } cases[] = {
      {"host-host", "host", "host", Transport::p2p},
      {"srflx-prflx", "srflx", "prflx", Transport::p2p},
      {"local relay", "relay", "host", Transport::relay},
      {"remote relay", "host", "relay", Transport::relay},
  };
  for (const auto& c : cases) {
    SessionStatsCollector collector;
    auto reports = candidates(c.local, c.remote);
    // The transport report names P2, which must win over P1 although P1 comes first and is
    // nominated.
    reports.push_back(report("T", "transport", {{"selectedCandidatePairId", "P2"}}));
    // A decoy: its candidates X and Y do not exist, and its 0.5 s would show up as 500 ms instead
    // of 23.
    reports.push_back(report(
        "P1", "candidate-pair",
        {{"localCandidateId", "X"}, {"remoteCandidateId", "Y"}, {"nominated", true}, {"currentRoundTripTime", 0.5}}));
    reports.push_back(
        report("P2", "candidate-pair",
               {{"localCandidateId", "L1"}, {"remoteCandidateId", "R1"}, {"currentRoundTripTime", 0.0234}}));
    SessionStats s = collector.collect(SessionStats{}, reports, kSecond);
    EXPECT_EQ(s.transport, c.expected) << c.name;
    EXPECT_EQ(s.rttMs, 23) << c.name;
  }
}

TEST(SessionStatsCollectorTest, WithoutASelectedPairTheLastNominatedOrSucceededPairStands) {
  SessionStatsCollector collector;
  auto reports = candidates("relay", "host");
  // One host candidate serves as both ends of P2, so the expected p2p can only come from P2, as P1
  // and P3 point to the relay candidate L1.
  reports.push_back(report("C", "local-candidate", {{"candidateType", "host"}}));
  reports.push_back(report(
      "P1", "candidate-pair",
      {{"localCandidateId", "L1"}, {"remoteCandidateId", "R1"}, {"nominated", true}, {"currentRoundTripTime", 0.040}}));
  reports.push_back(report("P2", "candidate-pair",
                           {{"localCandidateId", "C"},
                            {"remoteCandidateId", "C"},
                            {"state", "succeeded"},
                            {"currentRoundTripTime", 0.012}}));
  // Last in the list but neither nominated nor succeeded, so it must not count. If it did, the
  // round trip would read 900 ms.
  reports.push_back(report("P3", "candidate-pair",
                           {{"localCandidateId", "L1"}, {"state", "in-progress"}, {"currentRoundTripTime", 0.9}}));
  SessionStats s = collector.collect(SessionStats{}, reports, kSecond);
  EXPECT_EQ(s.transport, Transport::p2p);  // P2, the last counting pair
  EXPECT_EQ(s.rttMs, 12);
}

// Zero milliseconds stands for an unknown round trip, so a real 0.3 ms is raised to 1 instead of
// being rounded down to 0. 1.6 ms becomes 2, and a reported 0.0 stays 0 and does not count as
// measured.
TEST(SessionStatsCollectorTest, ASubMillisecondRoundTripIsOneMillisecondNotUnknown) {
  struct Case {
    double seconds;
    int ms;
    bool measured;
  } cases[] = {{0.0003, 1, true}, {0.0016, 2, true}, {0.0, 0, false}};
  for (const auto& c : cases) {
    SessionStatsCollector collector;
    std::vector<StatsReport> reports{
        report("P", "candidate-pair", {{"nominated", true}, {"currentRoundTripTime", c.seconds}})};
    EXPECT_EQ(collector.collect(SessionStats{}, reports, kSecond).rttMs, c.ms) << c.seconds;
    EXPECT_EQ(collector.roundTripMeasured(), c.measured) << c.seconds;
  }
}

TEST(SessionStatsCollectorTest, ReceivedVideoRatesComeFromTheDifferenceToThePreviousSample) {
  SessionStatsCollector collector;
  // Byte and frame counts are running totals, as in real reports. Fields given in extra are added
  // to the base set or replace it.
  auto inbound = [](double bytes, double frames, Json extra = Json::object()) {
    Json v{{"kind", "video"},    {"bytesReceived", bytes}, {"framesDecoded", frames},
           {"frameWidth", 1920}, {"frameHeight", 1080},    {"codecId", "CV"}};
    v.update(extra);
    return std::vector<StatsReport>{report("CV", "codec", {{"mimeType", "video/H264"}}),
                                    report("IN", "inbound-rtp", v)};
  };
  SessionStats start;
  // An arbitrary earlier value, there to show that the first sample hands the rate on untouched
  // instead of setting it to 0.
  start.kbps = 77;
  SessionStats first = collector.collect(start, inbound(1000, 10), 1 * kSecond);
  EXPECT_EQ(first.kbps, 77) << "the first sample has nothing to compare with";
  EXPECT_EQ(first.fps, 0);
  EXPECT_EQ(first.width, 1920);
  EXPECT_EQ(first.height, 1080);
  EXPECT_EQ(first.codec, "H264");

  // The samples are two seconds apart, so 60 more frames make 30 per second.
  SessionStats second = collector.collect(first, inbound(1000 + 500'000, 10 + 60), 3 * kSecond);
  EXPECT_EQ(second.kbps, 2000);  // 500,000 bytes * 8 / 1000 / 2 s
  EXPECT_EQ(second.fps, 30);

  // The totals stand still, so the bit rate falls to 0. The frame count alone would give 0 fps as
  // well, but the reported 24.6 is used and rounded to 25.
  SessionStats third = collector.collect(second, inbound(501'000, 70, {{"framesPerSecond", 24.6}}), 4 * kSecond);
  EXPECT_EQ(third.kbps, 0);
  EXPECT_EQ(third.fps, 25) << "a reported frame rate wins over the frame count";
}

TEST(SessionStatsCollectorTest, SentVideoUsesBytesSentAndTheReportedFrameRate) {
  SessionStatsCollector collector;
  // The video report is marked by mediaType instead of kind, and both must be recognised. The
  // audio report has a huge byte count that would swamp the rate if it were counted.
  auto outbound = [](double bytes) {
    return std::vector<StatsReport>{
        report("CV", "codec", {{"mimeType", "video/VP8"}}),
        report("OUT", "outbound-rtp",
               {{"mediaType", "video"}, {"bytesSent", bytes}, {"framesPerSecond", 29.7}, {"codecId", "CV"}}),
        report("AUD", "outbound-rtp", {{"kind", "audio"}, {"bytesSent", 9e9}})};
  };
  SessionStats first = collector.collect(SessionStats{}, outbound(0), kSecond);
  EXPECT_EQ(first.kbps, 0);
  // A reported frame rate needs no earlier sample, so 29.7 gives 30 already on the first call,
  // while the bit rate has to wait for the second.
  EXPECT_EQ(first.fps, 30);
  EXPECT_EQ(first.codec, "VP8");
  // 125,000 bytes * 8 / 1000 over one second is 1000 kbps.
  SessionStats second = collector.collect(first, outbound(125'000), 2 * kSecond);
  EXPECT_EQ(second.kbps, 1000);
  EXPECT_EQ(second.width, 0) << "no frame size reported: unchanged";
}

TEST(SessionStatsCollectorTest, NoTimeBetweenSamplesLeavesTheRatesAsTheyWere) {
  SessionStatsCollector collector;
  std::vector<StatsReport> r{report("IN", "inbound-rtp", {{"kind", "video"}, {"bytesReceived", 100}})};
  SessionStats first = collector.collect(SessionStats{}, r, kSecond);
  // The bytes grow but the time does not, so a rate would mean dividing by zero. The previous
  // values have to stand.
  r[0].values["bytesReceived"] = 100'000;
  SessionStats same = collector.collect(first, r, kSecond);
  EXPECT_EQ(same.kbps, first.kbps);
  EXPECT_EQ(same.codec, "") << "no codec report: unknown";
}

// Shapes as webrtcbin reports them (names in camel case, as the stack's
// adapter hands them on): with retransmissions on, a second video stream of
// the same kind on its own SSRC; after a reconnection, a new stream whose
// counters start again from zero.
TEST(SessionStatsCollectorTest, OnlyTheMediaStreamCountsAndNewStreamsStartANewBaseline) {
  // One sample and the rates expected after it. The codec is the same for every tick and is
  // checked in the loop.
  struct Tick {
    std::vector<StatsReport> reports;
    int kbps;
    int fps;
  };
  // Received streams carry only a frame total, so their frame rate needs two samples; the sent
  // streams below report theirs directly.
  auto in = [](const char* id, double bytes, double frames, const char* codec = "CV") {
    return report(id, "inbound-rtp",
                  {{"kind", "video"}, {"bytesReceived", bytes}, {"framesDecoded", frames}, {"codecId", codec}});
  };
  auto out = [](const char* id, double bytes, double fps, const char* codec = "CV") {
    return report(id, "outbound-rtp",
                  {{"kind", "video"}, {"bytesSent", bytes}, {"framesPerSecond", fps}, {"codecId", codec}});
  };
  const StatsReport h264 = report("CV", "codec", {{"mimeType", "video/H264"}});
  const StatsReport rtx = report("CR", "codec", {{"mimeType", "video/rtx"}});
  // The order of the streams changes between ticks in some cases, so position cannot decide which
  // one counts. In the first case the media stream grows by 250,000 bytes in a second, which is
  // 2000 kbps. When a new stream id appears or a total drops, as from 900,000 to 5,000, that tick
  // yields 0 kbps and becomes the new baseline; 255,000 one second later again gives 2000.
  struct Case {
    const char* name;
    std::vector<Tick> ticks;
  } cases[] = {
      {"received media beside its retransmissions",
       {{{h264, rtx, in("rtx", 9000, 0, "CR"), in("media", 100'000, 30)}, 0, 0},
        {{h264, rtx, in("rtx", 12000, 0, "CR"), in("media", 350'000, 60)}, 2000, 30}}},
      {"retransmissions with the media's own codec: the larger stream",
       {{{h264, in("media", 100'000, 30), in("rtx", 9000, 30)}, 0, 0},
        {{h264, in("rtx", 12000, 60), in("media", 350'000, 60)}, 2000, 30}}},
      {"sent media beside its retransmissions",
       {{{h264, out("media", 1000, 30), out("rtx", 500, 30)}, 0, 30},
        {{h264, out("rtx", 2000, 30), out("media", 126'000, 29)}, 1000, 29}}},
      {"a reconnection: a new received stream",
       {{{h264, in("old", 900'000, 900)}, 0, 0},
        {{h264, in("new", 20'000, 10)}, 0, 0},
        {{h264, in("new", 145'000, 40)}, 1000, 30}}},
      {"a reconnection: the same stream with counters from zero",
       {{{h264, out("media", 900'000, 30)}, 0, 30},
        {{h264, out("media", 5000, 30)}, 0, 30},
        {{h264, out("media", 255'000, 30)}, 2000, 30}}},
  };
  for (const auto& c : cases) {
    // A fresh collector per case, since it remembers the previous sample. The stats are fed back
    // in from tick to tick.
    SessionStatsCollector collector;
    SessionStats s;
    std::int64_t now = 0;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      // One second per tick, so kbps is simply the growth in bytes * 8 / 1000.
      now += kSecond;
      s = collector.collect(s, c.ticks[i].reports, now);
      EXPECT_EQ(s.kbps, c.ticks[i].kbps) << c.name << ", tick " << i;
      EXPECT_EQ(s.fps, c.ticks[i].fps) << c.name << ", tick " << i;
      EXPECT_EQ(s.codec, "H264") << c.name << ", tick " << i;
    }
  }
}

}  // namespace
}  // namespace vx
