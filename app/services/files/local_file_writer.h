// SPDX-License-Identifier: GPL-3.0-or-later
// LocalFileWriter: the file that receives one transfer's data on this side,
// opened once per transfer and written through its descriptor. Every
// blocking call (open, write, fsync, close) runs on the worker pool so that
// a slow disk never stalls the main loop. Writes are issued one at a time by
// the owner (each is awaited before the next); a write appends after the
// previous one. Failures raise FileError naming the step and the path.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/files/file_descriptor.h"
#include "app/services/storage/file_io.h"
#include "base/task.h"

namespace vx {

class LocalFileWriter {
 public:
  enum class Mode {
    truncate,  // start the file afresh
    append,    // keep what is there and continue after it (resumption)
  };

  // Opens or creates path (mode 0666 less the umask, close-on-exec).
  static Task<std::unique_ptr<LocalFileWriter>> open(std::string path, Mode mode);

  const std::string& path() const { return path_; }
  bool isOpen() const { return static_cast<bool>(fd_); }

  // Writes every byte of data, retrying interrupted and short writes.
  Task<void> write(Bytes data);

  // Flushes the file's data to the disk (fsync) and closes it; the writer is
  // closed afterwards whatever the outcome.
  Task<void> flushAndClose();

  // Closes without flushing (the transfer was abandoned; what was written
  // stays for a later resumption). A write still running on a worker keeps
  // the descriptor until it ends.
  void close() { fd_.reset(); }

 private:
  LocalFileWriter(std::string path, std::shared_ptr<FileDescriptor> fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::string path_;
  std::shared_ptr<FileDescriptor> fd_;
};

}  // namespace vx
