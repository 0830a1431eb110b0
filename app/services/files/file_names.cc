// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/file_names.h"

namespace vx {

std::string FileNames::lastSegment(std::string_view path) {
  // A path that ends in a separator gives an empty name.
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool FileNames::isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length keeps the NUL in the set, where a plain literal would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string FileNames::joinRemote(std::string_view remoteDirectory, std::string_view name) {
  // One backslash anywhere selects backslashes; an empty directory gives "/name".
  const char separator = remoteDirectory.find('\\') != std::string_view::npos ? '\\' : '/';
  std::string out(remoteDirectory);
  if (out.empty() || out.back() != separator) out.push_back(separator);
  out.append(name);
  return out;
}

}  // namespace vx
