// SPDX-License-Identifier: GPL-3.0-or-later
// Turns webrtcbin's "get-stats" reply into statistics reports with the
// standard field names. webrtcbin names fields with hyphens, swaps the types
// of local and remote candidates, gives candidate pairs no round-trip time
// and inbound/outbound RTP reports no frame counts, frame sizes or rates, and
// names the codec's media type on the sending side only. The mapper renames
// every field to camelCase, retypes candidates by following the pair's ids,
// takes the round-trip time from the RTCP receiver reports, and fills frame
// figures and codec media types from facts the stack measures itself (pad
// probes and caps). Pure: any thread, no GStreamer state beyond its input.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

// What the stack knows about one of its media streams on the wire.
struct MediaFacts {
  bool outbound = false;
  TrackKind kind = TrackKind::video;
  int payloadType = -1;
  std::optional<std::uint32_t> ssrc;
  std::string mimeType;      // "video/H264", "audio/OPUS"
  std::uint64_t frames = 0;  // decoded (inbound) or encoded (outbound)
  int width = 0;
  int height = 0;
  std::optional<double> framesPerSecond;
};

class GstStatsMapper {
 public:
  // reply: the structure of the get-stats promise (one field per report).
  static std::vector<StatsReport> map(const GstStructure* reply, const std::vector<MediaFacts>& facts);

  // "bytes-received" -> "bytesReceived".
  static std::string camelCase(const std::string& hyphenated);
};

}  // namespace vx::webrtc::gst
