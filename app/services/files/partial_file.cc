// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/partial_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/storage/file_io.h"

namespace vx {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

// Uses the first 8 digest bytes, high half first: 0xa7 becomes "a7".
std::string hex16(const std::array<std::uint8_t, 32>& digest) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    out.push_back(kDigits[digest[i] >> 4]);
    out.push_back(kDigits[digest[i] & 0xf]);
  }
  return out;
}

// Cuts a UTF-8 name to at most `bytes` bytes without splitting a character.
std::string cutName(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  // name[end] is the first byte dropped; while it is a continuation byte, the cut moves back.
  // Cutting "aé" (3 bytes) to 2 leaves "a".
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::string PartialFile::pathFor(const std::string& targetPath, const std::string& source, std::uint64_t size) {
  // The separator keeps source "a1" with size 2 apart from source "a" with size 12.
  const std::string key = source + '\n' + std::to_string(size);
  const std::string tail = "." + hex16(crypto::sha256(crypto::view(key))) + kSuffix;
  const std::size_t slash = targetPath.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : targetPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
  // The tail takes 28 bytes (1 + 16 + 11), leaving 227 for the name.
  return directory + cutName(name, kMaxNameBytes - tail.size()) + tail;
}

void PartialFile::complete(const std::string& partialPath, const std::string& targetPath) {
  if (std::rename(partialPath.c_str(), targetPath.c_str()) != 0)
    throw FileError("rename " + partialPath + " to " + targetPath + ": " + std::strerror(errno));
}

}  // namespace vx
