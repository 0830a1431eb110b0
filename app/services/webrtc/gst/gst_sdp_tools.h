// SPDX-License-Identifier: GPL-3.0-or-later
// Small readings of SDP text that the stack needs around webrtcbin: the
// payload type a peer gave H.264 in its video section, and the mid of an
// m-line by index (webrtcbin reports trickled candidates by index only).
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace vx::webrtc::gst {

class GstSdpTools {
 public:
  // The H.264 payload type of the first video section, preferring one with
  // packetization-mode=1; nullopt when the SDP offers no H.264 video.
  static std::optional<int> h264PayloadType(const std::string& sdp);
  // The "a=mid:" value of the index-th m-line (0-based); nullopt when absent.
  static std::optional<std::string> midOfMLine(const std::string& sdp, int index);
  // The index of the m-line whose mid is mid; nullopt when absent.
  static std::optional<int> mLineOfMid(const std::string& sdp, const std::string& mid);
};

}  // namespace vx::webrtc::gst
