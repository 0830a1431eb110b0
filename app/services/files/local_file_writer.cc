// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/local_file_writer.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "base/blocking_call.h"

namespace vx {
namespace {

[[noreturn]] void throwFileError(const char* step, const std::string& path, int err) {
  throw FileError(std::string(step) + " " + path + ": " + g_strerror(err), err);
}

}  // namespace

Task<std::unique_ptr<LocalFileWriter>> LocalFileWriter::open(std::string path, Mode mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::truncate ? O_TRUNC : O_APPEND);
  std::function<std::shared_ptr<FileDescriptor>()> work = [path, flags] {
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwFileError("open", path, errno);
    return std::make_shared<FileDescriptor>(fd);
  };
  auto fd = co_await runBlocking(std::move(work));
  co_return std::unique_ptr<LocalFileWriter>(new LocalFileWriter(std::move(path), std::move(fd)));
}

Task<void> LocalFileWriter::write(Bytes data) {
  if (!fd_) throw FileError("write " + path_ + ": file is closed");
  std::function<void()> work = [fd = fd_, path = path_, data = std::move(data)] {
    const std::uint8_t* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      // A short write continues behind what was taken: 4,096 of 65,483 bytes leaves 61,387.
      const ssize_t n = ::write(fd->get(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throwFileError("write", path, errno);
      }
      if (n == 0) throwFileError("write", path, EIO);  // no progress and no error: do not spin
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  };
  co_await runBlocking(std::move(work));
}

Task<void> LocalFileWriter::flushAndClose() {
  if (!fd_) throw FileError("flush " + path_ + ": file is closed");
  // The job takes the descriptor: from here on the writer is closed.
  std::function<void()> work = [fd = std::move(fd_), path = path_] {
    int rc;
    do {
      rc = ::fsync(fd->get());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throwFileError("fsync", path, errno);
    // Closing explicitly lets a late error surface. EINTR is accepted because Linux has released
    // the descriptor by then, and a retry could close a number already reused.
    if (fd->reset() != 0 && errno != EINTR) throwFileError("close", path, errno);
  };
  co_await runBlocking(std::move(work));
}

}  // namespace vx
