// SPDX-License-Identifier: GPL-3.0-or-later
// A track received from the peer. Video tracks carry the frame slot their
// decoding branch feeds, which renderers read. Main thread.
#pragma once

#include <memory>
#include <string>

#include "app/services/webrtc/gst/gst_encoded_tap.h"
#include "app/services/webrtc/gst/gst_frame_slot.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstRemoteTrack : public MediaTrack {
 public:
  GstRemoteTrack(TrackKind kind, std::shared_ptr<GstFrameSlot> frames, std::shared_ptr<GstEncodedTap> tap = nullptr);

  std::string id() const override { return id_; }
  TrackKind kind() const override { return kind_; }
  // The peer decides what flows; a stopped remote track is simply no longer
  // shown.
  void stop() override { stopped_ = true; }

  bool stopped() const { return stopped_; }
  // Null for audio.
  const std::shared_ptr<GstFrameSlot>& frames() const { return frames_; }
  // The encoded video for recording; null for audio.
  const std::shared_ptr<GstEncodedTap>& tap() const { return tap_; }

 private:
  std::string id_;
  TrackKind kind_;
  std::shared_ptr<GstFrameSlot> frames_;
  std::shared_ptr<GstEncodedTap> tap_;
  bool stopped_ = false;
};

}  // namespace vx::webrtc::gst
