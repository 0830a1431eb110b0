// Standard Base64 (with padding) for the session's keys, nonces, proofs and
// images. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/services/crypto_primitives.h"

namespace vx::base64 {

std::string encode(ByteView bytes);
// Decodes standard Base64; characters outside the alphabet are skipped, as
// GLib does, so malformed text gives fewer (or no) bytes rather than an error.
Bytes decode(std::string_view text);

}  // namespace vx::base64
