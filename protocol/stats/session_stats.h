// SPDX-License-Identifier: GPL-3.0-or-later
// SessionStats: one measurement of a session's link and video, replaced as
// a whole once a second. Plain value; any thread.
#pragma once

#include <string>

#include "protocol/enums.h"

namespace vx {

struct SessionStats {
  int rttMs = 0;  // round trip of the selected candidate pair
  int width = 0;  // frame size of the measured video
  int height = 0;
  int fps = 0;
  int kbps = 0;       // video bit rate
  std::string codec;  // "H264", "" while unknown
  Transport transport = Transport::unknown;

  bool operator==(const SessionStats&) const = default;
};

}  // namespace vx
