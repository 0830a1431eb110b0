// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the first video track of a stream received through this stack: it
// follows the track's frame slot, keeps the current frame, and notifies its
// listeners once per delivered frame (the slot already coalesces frames to
// what the main loop can take) and so on a change of size. Main thread.
#pragma once

#include <memory>

#include "app/services/webrtc/gst/gst_frame_slot.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/stream.h"

namespace vx::webrtc::gst {

class GstVideoRenderer : public VideoRenderer {
 public:
  void setStream(std::shared_ptr<MediaStream> stream) override;
  int videoWidth() const override { return width_; }
  int videoHeight() const override { return height_; }
  std::optional<VideoFrame> currentFrame() const override;
  std::uint64_t framesRendered() const override { return rendered_; }
  void dispose() override;

 private:
  void onFrame();

  std::shared_ptr<MediaStream> stream_;
  std::shared_ptr<GstFrameSlot> slot_;
  Subscription subscription_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t rendered_ = 0;
  bool disposed_ = false;
};

}  // namespace vx::webrtc::gst
