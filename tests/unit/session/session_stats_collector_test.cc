// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "app/services/session/session_stats_collector.h"

namespace vx {
namespace {

using webrtc::StatsReport;

constexpr std::int64_t kSecond = 1'000'000;

StatsReport report(const char* id, const char* type, Json values) { return StatsReport{id, type, std::move(values)}; }

std::vector<StatsReport> candidates(const char* localType, const char* remoteType) {
  return {report("L1", "local-candidate", {{"candidateType", localType}}),
          report("R1", "remote-candidate", {{"candidateType", remoteType}})};
}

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
    reports.push_back(report("T", "transport", {{"selectedCandidatePairId", "P2"}}));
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
  reports.push_back(report("C", "local-candidate", {{"candidateType", "host"}}));
  reports.push_back(report(
      "P1", "candidate-pair",
      {{"localCandidateId", "L1"}, {"remoteCandidateId", "R1"}, {"nominated", true}, {"currentRoundTripTime", 0.040}}));
  reports.push_back(report("P2", "candidate-pair",
                           {{"localCandidateId", "C"},
                            {"remoteCandidateId", "C"},
                            {"state", "succeeded"},
                            {"currentRoundTripTime", 0.012}}));
  reports.push_back(report("P3", "candidate-pair",
                           {{"localCandidateId", "L1"}, {"state", "in-progress"}, {"currentRoundTripTime", 0.9}}));
  SessionStats s = collector.collect(SessionStats{}, reports, kSecond);
  EXPECT_EQ(s.transport, Transport::p2p);  // P2, the last counting pair
  EXPECT_EQ(s.rttMs, 12);
}

TEST(SessionStatsCollectorTest, ReceivedVideoRatesComeFromTheDifferenceToThePreviousSample) {
  SessionStatsCollector collector;
  auto inbound = [](double bytes, double frames, Json extra = Json::object()) {
    Json v{{"kind", "video"},    {"bytesReceived", bytes}, {"framesDecoded", frames},
           {"frameWidth", 1920}, {"frameHeight", 1080},    {"codecId", "CV"}};
    v.update(extra);
    return std::vector<StatsReport>{report("CV", "codec", {{"mimeType", "video/H264"}}),
                                    report("IN", "inbound-rtp", v)};
  };
  SessionStats start;
  start.kbps = 77;
  SessionStats first = collector.collect(start, inbound(1000, 10), 1 * kSecond);
  EXPECT_EQ(first.kbps, 77) << "the first sample has nothing to compare with";
  EXPECT_EQ(first.fps, 0);
  EXPECT_EQ(first.width, 1920);
  EXPECT_EQ(first.height, 1080);
  EXPECT_EQ(first.codec, "H264");

  SessionStats second = collector.collect(first, inbound(1000 + 500'000, 10 + 60), 3 * kSecond);
  EXPECT_EQ(second.kbps, 2000);  // 500,000 bytes * 8 / 1000 / 2 s
  EXPECT_EQ(second.fps, 30);

  SessionStats third = collector.collect(second, inbound(501'000, 70, {{"framesPerSecond", 24.6}}), 4 * kSecond);
  EXPECT_EQ(third.kbps, 0);
  EXPECT_EQ(third.fps, 25) << "a reported frame rate wins over the frame count";
}

TEST(SessionStatsCollectorTest, SentVideoUsesBytesSentAndTheReportedFrameRate) {
  SessionStatsCollector collector;
  auto outbound = [](double bytes) {
    return std::vector<StatsReport>{
        report("CV", "codec", {{"mimeType", "video/VP8"}}),
        report("OUT", "outbound-rtp",
               {{"mediaType", "video"}, {"bytesSent", bytes}, {"framesPerSecond", 29.7}, {"codecId", "CV"}}),
        report("AUD", "outbound-rtp", {{"kind", "audio"}, {"bytesSent", 9e9}})};
  };
  SessionStats first = collector.collect(SessionStats{}, outbound(0), kSecond);
  EXPECT_EQ(first.kbps, 0);
  EXPECT_EQ(first.fps, 30);
  EXPECT_EQ(first.codec, "VP8");
  SessionStats second = collector.collect(first, outbound(125'000), 2 * kSecond);
  EXPECT_EQ(second.kbps, 1000);
  EXPECT_EQ(second.width, 0) << "no frame size reported: unchanged";
}

TEST(SessionStatsCollectorTest, NoTimeBetweenSamplesLeavesTheRatesAsTheyWere) {
  SessionStatsCollector collector;
  std::vector<StatsReport> r{report("IN", "inbound-rtp", {{"kind", "video"}, {"bytesReceived", 100}})};
  SessionStats first = collector.collect(SessionStats{}, r, kSecond);
  r[0].values["bytesReceived"] = 100'000;
  SessionStats same = collector.collect(first, r, kSecond);
  EXPECT_EQ(same.kbps, first.kbps);
  EXPECT_EQ(same.codec, "") << "no codec report: unknown";
}

}  // namespace
}  // namespace vx
