// SPDX-License-Identifier: GPL-3.0-or-later
// Byte buffers as the whole program passes them: owned bytes, a read-only
// view of bytes, and a 32-byte key. Shared by the crypto code and the wire
// codecs that carry bytes as Base64.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Key32 = std::array<std::uint8_t, 32>;

}  // namespace vx
