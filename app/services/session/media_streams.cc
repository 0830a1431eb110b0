// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/media_streams.h"

namespace vx {

// Tears down media streams and finds tracks by kind; a null stream or sender means nothing to do
// or nothing found.
void stopAndDispose(const std::shared_ptr<webrtc::MediaStream>& stream) {
  if (!stream) return;
  for (const auto& t : stream->tracks()) {
    try {
      t->stop();
    } catch (const std::exception&) {
      // A track that cannot stop is released with its stream below.
    }
  }
  // Runs even when a track threw, and keeps its own failure in, so a caller releasing several
  // streams goes on to the next.
  try {
    stream->dispose();
  } catch (const std::exception&) {
  }
}

std::shared_ptr<webrtc::MediaTrack> firstTrack(const std::shared_ptr<webrtc::MediaStream>& stream,
                                               webrtc::TrackKind kind) {
  if (!stream) return nullptr;
  for (const auto& t : stream->tracks()) {
    if (t && t->kind() == kind) return t;
  }
  return nullptr;
}

bool carriesVideo(const std::shared_ptr<webrtc::RtpSender>& sender) {
  auto track = sender ? sender->track() : nullptr;
  return track && track->kind() == webrtc::TrackKind::video;
}

}  // namespace vx
