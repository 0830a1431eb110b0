// SPDX-License-Identifier: GPL-3.0-or-later
// Path and name rules of file transfers, shared by both sides: the file
// name a path ends in, whether a name taken from the peer is safe to use as
// a local file name, and how a remote directory and a name join. Stateless;
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class FileNames {
 public:
  // The part of path after its last "/" or "\" (the whole path without
  // either; "" when path ends in a separator).
  static std::string lastSegment(std::string_view path);

  // True when name can only name an entry directly inside a directory: not
  // empty, not "." or "..", and without "/", "\" or NUL.
  static bool isPlainFileName(std::string_view name);

  // remoteDirectory + name, with "\" as separator when the directory
  // contains one (a Windows peer) and "/" otherwise, never doubling a
  // separator the directory already ends with.
  static std::string joinRemote(std::string_view remoteDirectory, std::string_view name);
};

}  // namespace vx
