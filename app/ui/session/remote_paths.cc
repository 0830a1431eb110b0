// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/remote_paths.h"

namespace vx::remote_paths {

namespace {
// Joins and splits host paths as plain text, without touching a file system; join and parent both
// take the separator from the path they are given.
char separatorOf(const std::string& p) { return p.find('\\') != std::string::npos ? '\\' : '/'; }
}  // namespace

std::string join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  const char sep = separatorOf(base);
  return base.back() == sep ? base + name : base + sep + name;
}

std::string parent(const std::string& path) {
  const char sep = separatorOf(path);
  std::string p = path;
  if (p.size() > 1 && p.back() == sep) p.pop_back();
  const auto i = p.rfind(sep);
  // "/home" has its only separator at 0, so its parent is the top level.
  if (i == std::string::npos || i == 0) return "";
  return p.substr(0, i);
}

}  // namespace vx::remote_paths
