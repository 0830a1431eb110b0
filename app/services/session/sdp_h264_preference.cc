// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/sdp_h264_preference.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace vx {
namespace {

// Never returns an empty list: text that ends in the separator gives a last empty string, and
// empty text gives one empty string.
std::vector<std::string> split(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string preferH264(std::string_view sdp) {
  static const std::regex kRtpmap(R"(^a=rtpmap:(\d+) H264/90000)");
  std::vector<std::string> lines = split(sdp, "\r\n");
  std::vector<std::string> h264;
  for (const auto& line : lines) {
    std::smatch m;
    // Bundled sections may repeat a declaration; each type counts once.
    if (std::regex_search(line, m, kRtpmap) && std::find(h264.begin(), h264.end(), m[1].str()) == h264.end())
      h264.push_back(m[1].str());
  }
  if (h264.empty()) return std::string(sdp);
  for (auto& line : lines) {
    if (!line.starts_with("m=video")) continue;
    std::vector<std::string> fields = split(line, " ");
    // Media, port and protocol fill the first three fields, so a shorter line has no payload types
    // to move.
    if (fields.size() <= 3) continue;
    std::vector<std::string> payloads(fields.begin() + 3, fields.end());
    std::vector<std::string> reordered(fields.begin(), fields.begin() + 3);
    // With H.264 types 102 and 106, the payloads "96 102 97 106" become "102 106 96 97". Types
    // were gathered across all sections, so one that this m-line does not list is skipped rather
    // than added to it.
    for (const auto& pt : h264) {
      if (std::find(payloads.begin(), payloads.end(), pt) != payloads.end()) reordered.push_back(pt);
    }
    for (const auto& pt : payloads) {
      if (std::find(h264.begin(), h264.end(), pt) == h264.end()) reordered.push_back(pt);
    }
    line = join(reordered, " ");
  }
  return join(lines, "\r\n");
}

}  // namespace vx
