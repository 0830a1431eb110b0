// SPDX-License-Identifier: GPL-3.0-or-later
// SerialFileWriter: replaces one file's content atomically (FileIo), one
// write at a time. A write that starts while an earlier one is still running
// waits for it; every write carries the content its caller handed over when
// it started, so the file always ends with the content of the last write
// begun. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "base/completer.h"
#include "base/task.h"

namespace vx {

class SerialFileWriter {
 public:
  explicit SerialFileWriter(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // FileError when this write fails; earlier failures do not affect it.
  Task<void> write(std::string contents);

 private:
  std::string path_;
  // Completes when the most recently started write has ended.
  std::optional<Completer<void>> tail_;
};

}  // namespace vx
