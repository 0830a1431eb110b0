// SPDX-License-Identifier: GPL-3.0-or-later
// Mp4Probe: what a recorded MP4 file holds, read back the way a player would:
// demuxed and decoded to frames by GStreamer (frame count, last frame's time,
// picture size), and its header's duration as gst-discoverer-1.0 reports it.
// Blocking; any thread.
#pragma once

#include <optional>
#include <string>

namespace vx::test {

struct Mp4Contents {
  bool playable = false;  // demuxed and decoded to the end without an error
  std::string error;
  int frames = 0;
  double lastFrameSeconds = 0;
  int width = 0;
  int height = 0;
};

Mp4Contents decodeMp4(const std::string& path);
// The duration gst-discoverer-1.0 prints, in seconds; none when it failed.
std::optional<double> discovererSeconds(const std::string& path, std::string* width = nullptr,
                                        std::string* height = nullptr);

}  // namespace vx::test
