// SPDX-License-Identifier: GPL-3.0-or-later
// PartialFile: where a file being received is written until every byte has
// arrived. The data goes to a partial file beside the target, and only a
// complete file is renamed over the target, so an existing file of that
// name survives a transfer that fails, and a resumption continues only a
// partial file of the same transfer: the partial file's name carries a
// digest of where the data comes from and of its announced size. Stateless;
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

class PartialFile {
 public:
  static constexpr const char* kSuffix = ".vexel-part";

  // The partial file for `targetPath` filled from `source` (the remote path
  // of a download, the target path itself for an upload the peer sends)
  // announced as `size` bytes: targetPath + "." + 16 hexadecimal digits +
  // kSuffix, the name shortened when it would pass 255 bytes.
  static std::string pathFor(const std::string& targetPath, const std::string& source, std::uint64_t size);

  // Renames a complete partial file over the target (atomically replacing
  // an existing file). Blocking; FileError on failure.
  static void complete(const std::string& partialPath, const std::string& targetPath);
};

}  // namespace vx
