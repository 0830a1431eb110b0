// SPDX-License-Identifier: GPL-3.0-or-later
// MediaRecorder: writes a received video track to MP4 files as it arrives,
// without decoding or encoding it again. The files are fragmented, so a
// process that dies mid-recording leaves every fragment written so far
// playable. A change of the picture size or of the stream's parameters starts
// the next numbered file ("name.mp4", then "name-2.mp4", ...). A write or
// muxer failure stops the recording on its own and is announced on
// failures(). Main thread only.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/task.h"

namespace vx::webrtc {

// Why a recording could not start or had to stop, as a short code:
// "folder_missing", "not_writable", "disk_full", "folder_removed",
// "write_failed", "muxer_failed".
class RecordingError : public std::runtime_error {
 public:
  RecordingError(std::string code, const std::string& detail) : std::runtime_error(detail), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class MediaRecorder {
 public:
  virtual ~MediaRecorder() = default;
  // Creates the file at path and records from the next key frame on; raises
  // RecordingError when the file cannot be created.
  virtual void start(const std::string& path) = 0;
  // Finishes the current file (the muxer writes its index) and stops; does
  // nothing more after a failure or a first stop.
  virtual Task<void> stop() = 0;
  // Every file begun so far, in order.
  virtual std::vector<std::string> files() const = 0;
  // The code of a failure that ended the recording by itself.
  virtual Stream<std::string>& failures() = 0;
};

}  // namespace vx::webrtc
