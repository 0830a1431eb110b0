// SPDX-License-Identifier: GPL-3.0-or-later
// GstRecorder: the MediaRecorder of a received H.264 track. It takes the
// parsed buffers from the track's GstEncodedTap and writes them into
// GstMp4File after GstMp4File: the first file is the path given to start(),
// created at once so that a missing or read-only folder is reported there;
// its pipeline is opened at the first key frame. When the stream's caps
// change (a new picture size), the file is finished and the next numbered one
// ("name-2.mp4", ...) begins at the next key frame. A second's watch stops the
// recording when its folder or file disappears (the data would otherwise go
// to an unlinked file). The tap's sink runs on the streaming thread and
// shares a small mutex-guarded core with the main thread, which owns
// everything else.
#pragma once

#include <gst/gst.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/webrtc/gst/gst_encoded_tap.h"
#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/gst/gst_mp4_file.h"
#include "app/services/webrtc/media_recorder.h"
#include "base/timer.h"

namespace vx::webrtc::gst {

class GstRecorder : public MediaRecorder, public std::enable_shared_from_this<GstRecorder> {
 public:
  static std::shared_ptr<GstRecorder> create(std::shared_ptr<GstEncodedTap> tap);
  ~GstRecorder() override;

  void start(const std::string& path) override;
  Task<void> stop() override;
  std::vector<std::string> files() const override { return files_; }
  Stream<std::string>& failures() override { return failures_; }

 private:
  struct BufferUnref {
    void operator()(GstBuffer* b) const { gst_buffer_unref(b); }
  };
  using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;
  // Shared with the streaming thread; every field under `mutex`.
  struct Core {
    std::mutex mutex;
    std::shared_ptr<GstMp4File> file;  // the file taking buffers now
    CapsPtr fileCaps;
    // From a key frame on, what waits for the next file to open.
    std::deque<BufferPtr> pending;
    CapsPtr pendingCaps;
    bool opening = false;
    bool stopped = false;
  };
  explicit GstRecorder(std::shared_ptr<GstEncodedTap> tap) : tap_(std::move(tap)) {}
  static void onBuffer(Core& core, const std::weak_ptr<GstRecorder>& weak, GstBuffer* buffer, GstCaps* caps);
  void openNext();
  void checkFolder();
  void fail(const std::string& code, const std::string& detail);
  // Stops feeding and takes the current file out of the core.
  std::shared_ptr<GstMp4File> halt();
  std::string pathOf(std::size_t index) const;

  std::shared_ptr<GstEncodedTap> tap_;
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
  std::string path_;
  std::string folder_;
  std::vector<std::string> files_;
  std::size_t opened_ = 0;  // files whose pipeline was opened
  bool started_ = false;
  bool halted_ = false;
  Timer folderWatch_;
  Stream<std::string> failures_;
};

}  // namespace vx::webrtc::gst
