// SPDX-License-Identifier: GPL-3.0-or-later
// Payload files for transfer tests and benchmarks: pseudo-random bytes (a
// repeating pattern would hide a chunk landing at the wrong offset) and
// their SHA-256.
#pragma once

#include <cstdint>
#include <string>

namespace vx::test {

// A file of pseudo-random bytes (different for each seed), written in 1 MiB
// blocks.
void writeRandomFile(const std::string& path, std::uint64_t size, std::uint64_t seed = 1);

// SHA-256 of the first `limit` bytes of a file (all of it by default), as
// hex; "missing" when it cannot be read.
std::string sha256Of(const std::string& path, std::uint64_t limit = UINT64_MAX);

}  // namespace vx::test
