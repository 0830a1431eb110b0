// SPDX-License-Identifier: GPL-3.0-or-later
// FileDescriptor: owns one POSIX file descriptor and closes it on
// destruction. Move-only. The local file reader and writer hold theirs in a
// shared_ptr so that a read or write still running on a worker thread keeps
// the descriptor open (and its number unused by anyone else) until it ends,
// even when the transfer is abandoned meanwhile. Any thread.
#pragma once

#include <unistd.h>

#include <utility>

namespace vx {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now; the result of close(2) is returned (0 when nothing was open).
  int reset() {
    if (fd_ < 0) return 0;
    // Retrying close() after EINTR is wrong on Linux: the descriptor is gone.
    return ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

}  // namespace vx
