// SPDX-License-Identifier: GPL-3.0-or-later
// Standard Base64 (RFC 4648 alphabet, with padding), the one encoding of
// keys, nonces, proofs, tokens and images throughout the program and the
// server. Two decoders: the lenient one skips characters outside the
// alphabet (GLib's rule: malformed text gives fewer bytes, never an error),
// the strict one accepts only well-formed text. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> decode(std::string_view text);
// None unless the text is a whole number of four-character groups from the
// alphabet, with "=" padding only in the last two places of the last group.
std::optional<std::vector<std::uint8_t>> decodeStrict(std::string_view text);

}  // namespace vx::base64
