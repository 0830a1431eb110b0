// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/session_stats_collector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace vx {
namespace {

// A missing key and a value of the wrong type both give no value, so callers keep the old figure
// instead of failing on an odd report.
std::optional<double> number(const Json& values, const char* key) {
  auto it = values.find(key);
  if (it == values.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string text(const Json& values, const char* key) {
  auto it = values.find(key);
  if (it == values.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool isTrue(const Json& values, const char* key) {
  auto it = values.find(key);
  return it != values.end() && it->is_boolean() && it->get<bool>();
}

bool isVideo(const Json& values) { return text(values, "kind") == "video" || text(values, "mediaType") == "video"; }

int rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

SessionStats SessionStatsCollector::collect(const SessionStats& current,
                                            const std::vector<webrtc::StatsReport>& reports, std::int64_t nowMicros) {
  SessionStats s = current;
  roundTripMeasured_ = false;

  std::map<std::string, std::string> codecs;
  std::optional<std::string> selectedPair;
  std::map<std::string, const Json*> candidates;
  for (const auto& r : reports) {
    if (r.type == "codec") {
      std::string mime = text(r.values, "mimeType");
      if (auto at = mime.find("video/"); at != std::string::npos) mime.erase(at, 6);
      codecs[r.id] = mime;
    } else if (r.type == "transport") {
      auto it = r.values.find("selectedCandidatePairId");
      if (it != r.values.end() && it->is_string()) selectedPair = it->get<std::string>();
    } else if (r.type == "local-candidate" || r.type == "remote-candidate") {
      candidates[r.id] = &r.values;
    }
  }

  auto candidateType = [&](const Json& pair, const char* key) {
    auto it = candidates.find(text(pair, key));
    return it == candidates.end() ? std::string() : text(*it->second, "candidateType");
  };
  auto codecOf = [&](const Json& values) -> std::optional<std::string> {
    auto it = codecs.find(text(values, "codecId"));
    if (it == codecs.end()) return std::nullopt;
    return it->second;
  };
  // The seconds since the previous sample of the same stream, or nothing
  // when that sample cannot serve as a baseline.
  auto elapsed = [&](const std::optional<Sample>& previous, const Sample& now) -> std::optional<double> {
    if (!previous || previous->stream != now.stream || now.bytes < previous->bytes || now.frames < previous->frames)
      return std::nullopt;
    const double t = static_cast<double>(nowMicros - previous->atMicros) / 1e6;
    if (t <= 0) return std::nullopt;
    return t;
  };
  // Retransmission and error-correction streams repeat the media: never the
  // video measured.
  auto isRepair = [&](const Json& values) {
    auto c = codecOf(values);
    return c && (*c == "rtx" || *c == "red" || *c == "ulpfec" || *c == "flexfec-03");
  };
  auto largest = [&](const char* type, const char* bytesKey) -> const webrtc::StatsReport* {
    const webrtc::StatsReport* best = nullptr;
    for (const auto& r : reports) {
      if (r.type != type || !isVideo(r.values) || isRepair(r.values)) continue;
      if (!best || number(r.values, bytesKey).value_or(0) > number(best->values, bytesKey).value_or(0)) best = &r;
    }
    return best;
  };
  const webrtc::StatsReport* inbound = largest("inbound-rtp", "bytesReceived");
  const webrtc::StatsReport* outbound = largest("outbound-rtp", "bytesSent");

  for (const auto& r : reports) {
    const Json& v = r.values;
    if (r.type == "candidate-pair") {
      bool counts = selectedPair ? r.id == *selectedPair : isTrue(v, "nominated") || text(v, "state") == "succeeded";
      if (!counts) continue;
      bool relay = candidateType(v, "localCandidateId") == "relay" || candidateType(v, "remoteCandidateId") == "relay";
      s.transport = relay ? Transport::relay : Transport::p2p;
      if (auto rtt = number(v, "currentRoundTripTime")) {
        // A measured round trip below half a millisecond (a local link)
        // shows as 1 ms, not as the 0 that means unknown.
        roundTripMeasured_ = *rtt > 0;
        s.rttMs = roundTripMeasured_ ? std::max(1, rounded(*rtt * 1000)) : 0;
      }
    } else if (&r == inbound) {
      if (auto w = number(v, "frameWidth")) s.width = rounded(*w);
      if (auto h = number(v, "frameHeight")) s.height = rounded(*h);
      Sample now{nowMicros, number(v, "bytesReceived").value_or(0), number(v, "framesDecoded").value_or(0), r.id};
      if (auto elapsedSeconds = elapsed(received_, now)) {
        const double t = *elapsedSeconds;
        s.kbps = rounded((now.bytes - received_->bytes) * 8 / 1000 / t);
        auto fps = number(v, "framesPerSecond");
        s.fps = fps ? rounded(*fps) : rounded((now.frames - received_->frames) / t);
      }
      received_ = now;
      if (auto c = codecOf(v)) s.codec = *c;
    } else if (&r == outbound) {
      if (auto w = number(v, "frameWidth")) s.width = rounded(*w);
      if (auto h = number(v, "frameHeight")) s.height = rounded(*h);
      if (auto fps = number(v, "framesPerSecond")) s.fps = rounded(*fps);
      Sample now{nowMicros, number(v, "bytesSent").value_or(0), 0, r.id};
      if (auto t = elapsed(sent_, now)) s.kbps = rounded((now.bytes - sent_->bytes) * 8 / 1000 / *t);
      sent_ = now;
      if (auto c = codecOf(v)) s.codec = *c;
    }
  }
  return s;
}

}  // namespace vx
