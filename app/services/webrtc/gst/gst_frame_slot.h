// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over point between a decoding thread and the main loop for one
// video track: the appsink callback pushes each decoded frame; only the
// newest is kept, and at most one hop to the main loop is pending at a time,
// so a busy main loop sees fewer, always current frames instead of a queue.
// push() may be called from any thread; everything else is main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "app/services/webrtc/webrtc_stack.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx::webrtc::gst {

class GstFrameSlot : public std::enable_shared_from_this<GstFrameSlot> {
 public:
  static std::shared_ptr<GstFrameSlot> create() { return std::shared_ptr<GstFrameSlot>(new GstFrameSlot()); }

  // Any thread.
  void push(VideoFrame frame);

  // Main thread: the last delivered frame, and one event per delivery.
  const std::optional<VideoFrame>& current() const { return current_; }
  Stream<Unit>& frames() { return frames_; }
  std::uint64_t delivered() const { return delivered_; }

 private:
  GstFrameSlot() = default;
  void deliver();

  std::mutex mutex_;
  std::optional<VideoFrame> incoming_;  // guarded by mutex_
  bool hopPending_ = false;             // guarded by mutex_

  std::optional<VideoFrame> current_;
  std::uint64_t delivered_ = 0;
  Stream<Unit> frames_;
};

}  // namespace vx::webrtc::gst
