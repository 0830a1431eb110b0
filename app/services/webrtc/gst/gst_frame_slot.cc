// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_frame_slot.h"

#include "app/services/webrtc/gst/gst_thread_hop.h"

namespace vx::webrtc::gst {

// Hands the newest frame across threads: push() overwrites incoming_ and schedules deliver() only
// when hopPending_ was clear, so three pushes before the main loop runs give one delivery, of the
// third frame.
void GstFrameSlot::push(VideoFrame frame) {
  bool hop = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_ = std::move(frame);
    hop = !hopPending_;
    hopPending_ = true;
  }
  if (hop) hopToMain(weak_from_this(), [](GstFrameSlot& s) { s.deliver(); });
}

void GstFrameSlot::deliver() {
  std::optional<VideoFrame> next;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next = std::move(incoming_);
    incoming_.reset();
    hopPending_ = false;
  }
  if (!next) return;
  current_ = std::move(next);
  ++delivered_;
  frames_.emit(Unit{});
}

}  // namespace vx::webrtc::gst
