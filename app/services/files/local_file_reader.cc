// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/local_file_reader.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "base/blocking_call.h"

namespace vx {
namespace {

// The error number is a parameter because building the message may itself change errno.
[[noreturn]] void throwFileError(const char* step, const std::string& path, int err) {
  throw FileError(std::string(step) + " " + path + ": " + g_strerror(err));
}

}  // namespace

Task<std::unique_ptr<LocalFileReader>> LocalFileReader::open(std::string path) {
  std::function<std::shared_ptr<FileDescriptor>()> work = [path] {
    int fd;
    // A signal can interrupt open(); that is no failure of the file, so the call is repeated.
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwFileError("open", path, errno);
    // Shared ownership lets each read hold the descriptor, which stays open until the last read
    // using it has ended.
    return std::make_shared<FileDescriptor>(fd);
  };
  auto fd = co_await runBlocking(std::move(work));
  co_return std::unique_ptr<LocalFileReader>(new LocalFileReader(std::move(path), std::move(fd)));
}

Task<std::optional<std::uint64_t>> LocalFileReader::regularFileSize(std::string path) {
  std::function<std::optional<std::uint64_t>()> work = [path]() -> std::optional<std::uint64_t> {
    struct stat st{};
    // stat() follows symbolic links, so a link to a regular file counts. A missing path, a
    // directory and a failed stat() all give nullopt.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  };
  co_return co_await runBlocking(std::move(work));
}

namespace {

// Reads up to size bytes at position into at; fewer only at the end of the
// file. A regular file may return less than asked before its end: keep
// reading until the buffer is full or the file ends.
std::size_t readFully(int fd, const std::string& path, std::uint8_t* at, std::size_t size, std::uint64_t position) {
  std::size_t got = 0;
  while (got < size) {
    // pread() takes its position explicitly and leaves the descriptor's own offset alone, so reads
    // sharing it do not disturb each other.
    const ssize_t n = ::pread(fd, at + got, size - got, static_cast<off_t>(position + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwFileError("read", path, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

Task<Bytes> LocalFileReader::read(std::uint64_t position, std::size_t maxBytes) {
  if (!fd_) throw FileError("read " + path_ + ": file is closed");
  std::function<Bytes()> work = [fd = fd_, path = path_, position, maxBytes] {
    Bytes out(maxBytes);
    // Shrinks to what was read: 100 bytes asked at 950 of a 1000-byte file give 50, and a position
    // at the end gives none.
    out.resize(readFully(fd->get(), path, out.data(), maxBytes, position));
    return out;
  };
  co_return co_await runBlocking(std::move(work));
}

Task<std::vector<Bytes>> LocalFileReader::readPieces(std::uint64_t position, std::size_t maxBytes, std::size_t piece,
                                                     std::size_t before, std::size_t after) {
  if (!fd_) throw FileError("read " + path_ + ": file is closed");
  // Zero-sized pieces would read nothing and look like the end of the file.
  if (piece == 0) throw std::invalid_argument("pieces of no bytes");
  std::function<std::vector<Bytes>()> work = [fd = fd_, path = path_, position, maxBytes, piece, before, after] {
    std::vector<Bytes> out;
    for (std::size_t done = 0; done < maxBytes;) {
      const std::size_t want = std::min(piece, maxBytes - done);
      // Data goes after `before` free bytes and is followed by `after` more, so a frame can be
      // sealed in place. With maxBytes 250, piece 100, before 8 and after 16, the buffers have
      // 124, 124 and 74 bytes.
      Bytes buffer(before + want + after);
      const std::size_t got = readFully(fd->get(), path, buffer.data() + before, want, position + done);
      if (got == 0) break;
      // A short last piece keeps its full room on both sides; only the data part shrinks.
      if (got < want) buffer.resize(before + got + after);
      out.push_back(std::move(buffer));
      done += got;
      if (got < want) break;
    }
    return out;
  };
  co_return co_await runBlocking(std::move(work));
}

}  // namespace vx
