// SPDX-License-Identifier: GPL-3.0-or-later
// GstMp4File: one MP4 file being written from parsed H.264 buffers:
// appsrc ! h264parse ! mp4mux (fragmented, a fragment a second) ! filesink,
// on a pipeline of its own, so that a full disk or a failing muxer never
// reaches the session's pipeline, and so that every fragment written is
// playable even when the process dies before the file is finished.
// Timestamps are moved so that the file starts at zero with its first key
// frame. open(), finish() and abort() run on the main thread (its bus is
// watched there); push() on the streaming thread that feeds it.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/services/webrtc/gst/gst_handles.h"
#include "base/completer.h"
#include "base/task.h"

namespace vx::webrtc::gst {

class GstMp4File : public std::enable_shared_from_this<GstMp4File> {
 public:
  // A failure after opening: the code ("disk_full", "write_failed",
  // "muxer_failed") and GStreamer's text.
  using OnFailure = std::function<void(const std::string& code, const std::string& detail)>;

  // Starts writing path for buffers of caps; raises RecordingError.
  static std::shared_ptr<GstMp4File> open(const std::string& path, GstCaps* caps, OnFailure onFailure);
  ~GstMp4File();
  GstMp4File(const GstMp4File&) = delete;
  GstMp4File& operator=(const GstMp4File&) = delete;

  const std::string& path() const { return path_; }
  // Any thread. The first buffer must be a key frame.
  void push(GstBuffer* buffer);
  // Ends the stream and waits (at most a few seconds) until the muxer has
  // written its index; then releases the pipeline. Once only; later calls
  // wait for the same end.
  Task<void> finish();
  // Releases the pipeline at once, without finishing the file (what has been
  // written stays as it is).
  void abort();

 private:
  GstMp4File() = default;
  static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer data);
  void onError(GstMessage* message);
  void release();

  std::string path_;
  ElementRef pipeline_;
  // Guards source_ between push() and release().
  std::mutex sourceMutex_;
  ElementRef source_;
  guint busWatch_ = 0;
  OnFailure onFailure_;
  std::atomic<GstClockTime> base_{GST_CLOCK_TIME_NONE};
  Completer<void> ended_;
  bool finishing_ = false;
};

}  // namespace vx::webrtc::gst
