// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the session's local media streams, shared by the host's and
// the client's media parts and the clean-up. Free functions; main thread.
#pragma once

#include <memory>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx {

// Stops every track of `stream` and releases it; a track or stream that
// cannot stop is left to go with the pipeline. Does nothing for null.
void stopAndDispose(const std::shared_ptr<webrtc::MediaStream>& stream);

// The first track of `kind` in `stream`, or null.
std::shared_ptr<webrtc::MediaTrack> firstTrack(const std::shared_ptr<webrtc::MediaStream>& stream,
                                               webrtc::TrackKind kind);

// The sender currently sends a video track.
bool carriesVideo(const std::shared_ptr<webrtc::RtpSender>& sender);

}  // namespace vx
