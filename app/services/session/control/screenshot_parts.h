// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots on the control channel. A PNG whose "screenshot_data" message
// fits in one data-channel message travels as before: {"t":
// "screenshot_data","png":<Base64>}. A larger one (a busy full-HD screen)
// goes in parts, each the same message with three more fields: "id" (the
// screenshot's number), "part" (0 first) and "parts" (how many); the
// receiver joins the parts of one id, in order, and publishes the image
// once the last arrives. Anything out of order, of another id or beyond
// the bounds drops the assembly. Pure; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "base/json.h"

namespace vx::control {

// Raw PNG bytes per part: their Base64 (60,000 characters) and the fields
// stay well inside one encrypted data-channel message.
inline constexpr std::size_t kScreenshotPartBytes = 45000;
// The largest screenshot a receiver assembles, and its number of parts.
inline constexpr std::size_t kMaxScreenshotBytes = 64u * 1024 * 1024;
inline constexpr std::int64_t kMaxScreenshotParts =
    static_cast<std::int64_t>((kMaxScreenshotBytes + kScreenshotPartBytes - 1) / kScreenshotPartBytes);

// The messages that carry `png`: one in the plain form when it fits in a
// single data-channel message, else its parts under `id`.
std::vector<Json> screenshotMessages(ByteView png, std::int64_t id);

class ScreenshotAssembly {
 public:
  // One "screenshot_data" message: the complete image when this message
  // completes one (a plain message is complete by itself), else nothing.
  std::optional<Bytes> add(const Json& message);
  bool pending() const { return id_.has_value(); }

 private:
  void reset();

  std::optional<std::int64_t> id_;
  std::int64_t parts_ = 0;
  std::int64_t next_ = 0;
  Bytes data_;
};

}  // namespace vx::control
