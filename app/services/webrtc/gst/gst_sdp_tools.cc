// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_sdp_tools.h"

#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace vx::webrtc::gst {

namespace {

struct Section {
  std::string mline;
  std::vector<std::string> attributes;
};

// Cuts the text at each m= line and stores attributes without their "a=" prefix. Lines before the
// first m= are session-wide and are dropped, and a trailing carriage return is removed.
std::vector<Section> sections(const std::string& sdp) {
  std::vector<Section> out;
  std::istringstream in(sdp);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("m=", 0) == 0) {
      out.push_back({line, {}});
    } else if (!out.empty() && line.rfind("a=", 0) == 0) {
      out.back().attributes.push_back(line.substr(2));
    }
  }
  return out;
}

}  // namespace

std::optional<int> GstSdpTools::h264PayloadType(const std::string& sdp) {
  static const std::regex rtpmap(R"(^rtpmap:(\d+) H264/90000)", std::regex::icase);
  static const std::regex fmtp(R"(^fmtp:(\d+) (.*)$)");
  for (const auto& s : sections(sdp)) {
    if (s.mline.rfind("m=video", 0) != 0) continue;
    // Both attribute kinds are collected before choosing, so their order does not matter. With 96
    // in mode 0 and 97 in mode 1 the result is 97; if none has mode 1, the first listed wins.
    std::vector<int> h264;
    std::map<int, std::string> params;
    for (const auto& a : s.attributes) {
      std::smatch m;
      if (std::regex_search(a, m, rtpmap)) h264.push_back(std::stoi(m[1]));
      if (std::regex_search(a, m, fmtp)) params[std::stoi(m[1])] = m[2];
    }
    if (h264.empty()) continue;
    for (int pt : h264)
      if (params[pt].find("packetization-mode=1") != std::string::npos) return pt;
    return h264.front();
  }
  return std::nullopt;
}

std::optional<std::string> GstSdpTools::midOfMLine(const std::string& sdp, int index) {
  auto all = sections(sdp);
  // A negative or too large index gives nullopt.
  if (index < 0 || index >= static_cast<int>(all.size())) return std::nullopt;
  for (const auto& a : all[index].attributes)
    if (a.rfind("mid:", 0) == 0) return a.substr(4);
  return std::nullopt;
}

std::optional<int> GstSdpTools::mLineOfMid(const std::string& sdp, const std::string& mid) {
  auto all = sections(sdp);
  // Compares the whole attribute, so mid 1 does not match 10.
  for (int i = 0; i < static_cast<int>(all.size()); ++i)
    for (const auto& a : all[i].attributes)
      if (a == "mid:" + mid) return i;
  return std::nullopt;
}

}  // namespace vx::webrtc::gst
