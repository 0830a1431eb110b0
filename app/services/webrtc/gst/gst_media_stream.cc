// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_media_stream.h"

#include "app/services/webrtc/gst/gst_handles.h"

namespace vx::webrtc::gst {

// Groups tracks under a random UUID; dispose() stops each track but keeps the list, so tracks()
// still returns them afterwards.
GstMediaStream::GstMediaStream(std::vector<std::shared_ptr<MediaTrack>> tracks) : tracks_(std::move(tracks)) {
  GCharPtr uuid(g_uuid_string_random());
  id_ = uuid.get();
}

void GstMediaStream::dispose() {
  for (auto& t : tracks_) t->stop();
}

}  // namespace vx::webrtc::gst
