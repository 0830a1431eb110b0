// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/temp_dir.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vx::test {

namespace fs = std::filesystem;

// Makes a uniquely named directory, reads and writes fixtures beneath it, and deletes the tree on
// destruction. Failing to create the directory or to open a file throws, while the clean-up
// collects errors in an error_code.
TempDir::TempDir() {
  GError* error = nullptr;
  gchar* dir = g_dir_make_tmp("vexel-test-XXXXXX", &error);
  if (!dir) {
    std::string msg = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot make a temporary directory: " + msg);
  }
  path_ = dir;
  g_free(dir);
}

TempDir::~TempDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The iterator enters a directory only on the next increment, so the chmod comes in time for
    // it to be listed. Symlinks are skipped because chmod follows them and would change the
    // target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& contents, int mode) const {
  fs::path p = file(relative);
  fs::create_directories(p.parent_path());
  {
    // The inner block closes the stream, flushing the contents before the mode is applied.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write fixture " + p.string());
    out << contents;
  }
  ::chmod(p.c_str(), static_cast<mode_t>(mode));
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(relative));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& relative) const {
  struct stat st;
  // lstat does not follow links, so a dangling symlink exists here, while mode() gives -1 for it.
  return ::lstat(file(relative).c_str(), &st) == 0;
}

int TempDir::mode(const std::string& relative) const {
  struct stat st;
  if (::stat(file(relative).c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace vx::test
