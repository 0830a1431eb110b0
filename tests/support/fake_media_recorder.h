// SPDX-License-Identifier: GPL-3.0-or-later
// FakeMediaRecorder: a recorder that writes nothing. The test decides
// whether start() raises, sees what was started and stopped, and makes the
// recorder fail as a full disk would. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/webrtc/media_recorder.h"

namespace vx::test {

class FakeMediaRecorder : public webrtc::MediaRecorder {
 public:
  void start(const std::string& path) override {
    if (startError) throw webrtc::RecordingError(*startError, "refused by the test");
    started.push_back(path);
    files_.push_back(path);
  }
  Task<void> stop() override {
    ++stops;
    co_return;
  }
  std::vector<std::string> files() const override { return files_; }
  Stream<std::string>& failures() override { return failures_; }
  // What a failing disk or muxer reports.
  void fail(const std::string& code) { failures_.emit(code); }

  std::optional<std::string> startError;
  std::vector<std::string> started;
  int stops = 0;

 private:
  std::vector<std::string> files_;
  Stream<std::string> failures_;
};

}  // namespace vx::test
