// SPDX-License-Identifier: GPL-3.0-or-later
// FileListing: what this side shows of its own file system to a browsing
// peer. The roots are the home directory (when HOME is set) and "/"; a
// directory lists its members without following symbolic links (a link is
// shown as itself, never as the directory or file it points to), directories
// first, then files, each group by name compared in lower case. The scan runs
// on the worker pool. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/task.h"
#include "protocol/files/remote_file_entry.h"

namespace vx {

class FileListing {
 public:
  // The value of HOME when it is set and not empty, then "/".
  static std::vector<std::string> roots();

  // "" gives one directory entry per root (no size, no time); a directory
  // gives its members (those whose status cannot be read are skipped);
  // anything else gives an empty list.
  static Task<std::vector<RemoteFileEntry>> listLocal(std::string path);

  // The blocking part of listLocal for a directory; any thread.
  static std::vector<RemoteFileEntry> scanDirectory(const std::string& path);

  // Directories before files; within each group by lower-case name (then by
  // the name itself, so the order never depends on the scan order).
  static void sortEntries(std::vector<RemoteFileEntry>& entries);
};

}  // namespace vx
