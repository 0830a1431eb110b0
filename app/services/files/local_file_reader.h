// SPDX-License-Identifier: GPL-3.0-or-later
// LocalFileReader: the file a transfer sends from on this side, opened once
// per transfer. Reads run on the worker pool and take an explicit position
// (pread), so the position of every chunk is exactly the offset it is sent
// under. Failures raise FileError naming the step and the path. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/files/file_descriptor.h"
#include "app/services/storage/file_io.h"
#include "base/task.h"

namespace vx {

class LocalFileReader {
 public:
  static Task<std::unique_ptr<LocalFileReader>> open(std::string path);

  // The length of the regular file at path (links followed), or none when
  // there is no such file (nothing there, a directory, a device, ...).
  static Task<std::optional<std::uint64_t>> regularFileSize(std::string path);

  const std::string& path() const { return path_; }
  bool isOpen() const { return static_cast<bool>(fd_); }

  // Up to maxBytes from position on; fewer only at the end of the file
  // (empty there).
  Task<Bytes> read(std::uint64_t position, std::size_t maxBytes);

  // Up to maxBytes from position on, in one call to the worker pool, cut in
  // pieces of `piece` bytes (the last may be shorter; none at the end of the
  // file). Each piece is read straight into a buffer with `before` bytes of
  // room in front and `after` bytes behind it, so a sender can put a frame
  // around it without copying the data.
  Task<std::vector<Bytes>> readPieces(std::uint64_t position, std::size_t maxBytes, std::size_t piece,
                                      std::size_t before, std::size_t after);

  void close() { fd_.reset(); }

 private:
  LocalFileReader(std::string path, std::shared_ptr<FileDescriptor> fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::string path_;
  std::shared_ptr<FileDescriptor> fd_;
};

}  // namespace vx
