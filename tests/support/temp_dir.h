// SPDX-License-Identifier: GPL-3.0-or-later
// TempDir: a fresh directory under the system temporary directory, removed
// with everything in it when the object goes away (modes are restored first
// so read-only sub-directories do not stop the clean-up).
#pragma once

#include <string>

namespace vx::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

  // Small file helpers for fixtures; the parent directories are created.
  void write(const std::string& relative, const std::string& contents, int mode = 0644) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // The permission bits of a path (e.g. 0600), or -1 when it does not exist.
  int mode(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace vx::test
