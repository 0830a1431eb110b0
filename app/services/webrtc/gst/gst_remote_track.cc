// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_remote_track.h"

#include "app/services/webrtc/gst/gst_handles.h"

namespace vx::webrtc::gst {

GstRemoteTrack::GstRemoteTrack(TrackKind kind, std::shared_ptr<GstFrameSlot> frames, std::shared_ptr<GstEncodedTap> tap)
    : kind_(kind), frames_(std::move(frames)), tap_(std::move(tap)) {
  GCharPtr uuid(g_uuid_string_random());
  id_ = uuid.get();
}

}  // namespace vx::webrtc::gst
