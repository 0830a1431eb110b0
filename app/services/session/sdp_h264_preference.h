// SPDX-License-Identifier: GPL-3.0-or-later
// Puts H.264 first in every video m-line of a session description, so that
// both peers pick the codec the host can encode cheaply. Applied to every
// description the engine sends. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Payload types declared "a=rtpmap:<pt> H264/90000" (in order of appearance)
// move to the front of each "m=video" payload list, the others keep their
// order. Lines are split and joined at CR LF; an SDP without H.264 comes
// back unchanged.
std::string preferH264(std::string_view sdp);

}  // namespace vx
