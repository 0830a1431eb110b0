// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/file_io.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "base/completer.h"

namespace vx {
namespace {

// What a worker hands back to the main loop. Only plain data crosses.
struct Outcome {
  bool ok = true;
  std::optional<std::string> value;
  bool flag = false;
  std::string error;
};

Outcome failure(const char* step, const std::string& path, int err) {
  Outcome o;
  o.ok = false;
  o.error = std::string(step) + " " + path + ": " + g_strerror(err);
  return o;
}

struct Job {
  std::function<Outcome()> work;  // runs on the worker; captures copies only
  Outcome outcome;
  Completer<Outcome> done;  // touched on the main thread only
};

void runJob(GTask* task, gpointer, gpointer taskData, GCancellable*) {
  auto* job = static_cast<Job*>(taskData);
  try {
    job->outcome = job->work();
  } catch (const std::exception& e) {
    job->outcome.ok = false;
    job->outcome.error = e.what();
  }
  g_task_return_boolean(task, TRUE);
}

void jobFinished(GObject*, GAsyncResult*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->done.complete(std::move(job->outcome));
  delete job;
}

// Runs work on GLib's worker pool; the result arrives on the main loop.
Task<Outcome> offThread(std::function<Outcome()> work) {
  auto* job = new Job{std::move(work), {}, {}};
  Completer<Outcome> done = job->done;
  GTask* task = g_task_new(nullptr, nullptr, &jobFinished, job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, &runJob);
  g_object_unref(task);  // the running task keeps its own reference
  co_return co_await done;
}

std::string parentOf(const std::string& path) {
  gchar* dir = g_path_get_dirname(path.c_str());
  std::string out(dir);
  g_free(dir);
  return out;
}

bool writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

Outcome readBlocking(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Outcome{};
    return failure("open", path, errno);
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failure("read", path, err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  Outcome o;
  o.value = std::move(bytes);
  return o;
}

Outcome writeBlocking(const std::string& path, const std::string& contents) {
  std::string dir = parentOf(path);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return failure("create directory", dir, errno);
    if (::chmod(dir.c_str(), 0700) != 0) return failure("chmod", dir, errno);
  }
  std::string tmp = path + ".tmp";
  // A temporary file left by an interrupted run may carry other modes;
  // removing it lets O_EXCL create ours with 0600 from the first byte.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return failure("remove", tmp, errno);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure("create", tmp, errno);
  const char* step = nullptr;
  if (!writeAll(fd, contents)) {
    step = "write";
  } else if (::fsync(fd) != 0) {
    step = "fsync";
  }
  int err = step ? errno : 0;
  if (::close(fd) != 0 && !step) {
    step = "close";
    err = errno;
  }
  if (step) {
    ::unlink(tmp.c_str());
    return failure(step, tmp, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return failure("rename onto", path, err);
  }
  // Make the rename itself durable; a failure here loses nothing already done.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return Outcome{};
}

}  // namespace

// Each job is built as a named std::function before the co_await: GCC 12
// mishandles a lambda temporary inside a co_await operand (it is moved
// bitwise into the frame, which corrupts captured strings).

Task<std::optional<std::string>> FileIo::read(std::string path) {
  std::function<Outcome()> work = [path] { return readBlocking(path); };
  Outcome o = co_await offThread(std::move(work));
  if (!o.ok) throw FileError(o.error);
  co_return std::move(o.value);
}

Task<bool> FileIo::exists(std::string path) {
  std::function<Outcome()> work = [path] {
    struct stat st;
    Outcome r;
    r.flag = ::lstat(path.c_str(), &st) == 0;
    return r;
  };
  Outcome o = co_await offThread(std::move(work));
  co_return o.flag;
}

Task<void> FileIo::writeAtomically(std::string path, std::string contents) {
  std::function<Outcome()> work = [path, contents = std::move(contents)] { return writeBlocking(path, contents); };
  Outcome o = co_await offThread(std::move(work));
  if (!o.ok) throw FileError(o.error);
}

Task<void> FileIo::remove(std::string path) {
  std::function<Outcome()> work = [path] {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("remove", path, errno);
    return Outcome{};
  };
  Outcome o = co_await offThread(std::move(work));
  if (!o.ok) throw FileError(o.error);
}

}  // namespace vx
