// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/random_file.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace vx::test {
namespace {

// Writes and hashes payload files of any size with only one 1 MiB block in memory at a time. The
// writer fills its block from a seeded xorshift generator, so the same seed and size give the same
// bytes again. The hash can stop after a prefix, which lets a partial copy be compared with the
// start of its source.
constexpr std::uint64_t kMiB = 1048576;

}  // namespace

void writeRandomFile(const std::string& path, std::uint64_t size, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(kMiB / 8);
  // An xorshift state of 0 would stay 0 for ever; the + 1 turns seed 0 into state 1.
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (std::uint64_t done = 0; done < size;) {
    for (auto& w : block) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      w = s;
    }
    // The last block is cut to size: 2.5 MiB is written as 1, 1 and 0.5 MiB.
    const std::uint64_t n = std::min<std::uint64_t>(kMiB, size - done);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

std::string sha256Of(const std::string& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "missing";
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<char> buf(kMiB);
  std::uint64_t left = limit;
  while (left > 0 && in) {
    in.read(buf.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(buf.size(), left)));
    // A read that meets the end of the file fails but may still have delivered bytes, so gcount
    // decides, not the stream's state.
    const auto n = in.gcount();
    if (n <= 0) break;
    g_checksum_update(sum, reinterpret_cast<const guchar*>(buf.data()), n);
    left -= static_cast<std::uint64_t>(n);
  }
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex;
}

}  // namespace vx::test
