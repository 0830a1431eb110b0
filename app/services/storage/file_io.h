// SPDX-License-Identifier: GPL-3.0-or-later
// FileIo: the few file operations the store and the provisioning reader need,
// done off the main loop. Each call runs its blocking system calls on GLib's
// worker pool (the same pool GIO uses for its own asynchronous file
// functions) and completes on the main loop; the worker touches nothing but
// the copied path and bytes. Callers: main thread only.
//
// Two writes of the same path must not run at once (they share the ".tmp"
// name); SerialFileWriter orders them.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "base/task.h"

namespace vx {

// A failed file operation; the text names the step, the path and the cause.
class FileError : public std::runtime_error {
 public:
  // `code` is the errno of the failed call when there was one, 0 otherwise:
  // callers tell a full disk from other failures by it, not by the text.
  explicit FileError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class FileIo {
 public:
  // The file's bytes, or none when it does not exist. FileError otherwise
  // (for instance when the path is a directory).
  static Task<std::optional<std::string>> read(std::string path);

  // True when something exists at path (a file, a directory, ...).
  static Task<bool> exists(std::string path);

  // Replaces the file's content as one step: creates the parent directory
  // (and its parents) with mode 0700 when missing, writes path + ".tmp"
  // created with mode 0600 from the start, flushes it to disk and renames it
  // over path. On failure the previous file is left as it was. FileError.
  static Task<void> writeAtomically(std::string path, std::string contents);

  // Deletes the file; a missing file is not an error. FileError.
  static Task<void> remove(std::string path);
};

}  // namespace vx
