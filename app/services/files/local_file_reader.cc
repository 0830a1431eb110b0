#include "app/services/files/local_file_reader.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/core/blocking_call.h"

namespace vx {
namespace {

[[noreturn]] void throwFileError(const char* step, const std::string& path, int err) {
  throw FileError(std::string(step) + " " + path + ": " + g_strerror(err));
}

}  // namespace

Task<std::unique_ptr<LocalFileReader>> LocalFileReader::open(std::string path) {
  std::function<std::shared_ptr<FileDescriptor>()> work = [path] {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwFileError("open", path, errno);
    return std::make_shared<FileDescriptor>(fd);
  };
  auto fd = co_await runBlocking(std::move(work));
  co_return std::unique_ptr<LocalFileReader>(new LocalFileReader(std::move(path), std::move(fd)));
}

Task<std::optional<std::uint64_t>> LocalFileReader::regularFileSize(std::string path) {
  std::function<std::optional<std::uint64_t>()> work = [path]() -> std::optional<std::uint64_t> {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  };
  co_return co_await runBlocking(std::move(work));
}

Task<Bytes> LocalFileReader::read(std::uint64_t position, std::size_t maxBytes) {
  if (!fd_) throw FileError("read " + path_ + ": file is closed");
  std::function<Bytes()> work = [fd = fd_, path = path_, position, maxBytes] {
    Bytes out(maxBytes);
    std::size_t got = 0;
    // A regular file may return less than asked before its end; keep reading
    // until the buffer is full or the file ends.
    while (got < maxBytes) {
      const ssize_t n = ::pread(fd->get(), out.data() + got, maxBytes - got,
                                static_cast<off_t>(position + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        throwFileError("read", path, errno);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  };
  co_return co_await runBlocking(std::move(work));
}

}  // namespace vx
