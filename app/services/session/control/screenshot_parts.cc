// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/control/screenshot_parts.h"

#include "app/services/crypto/session_cipher.h"
#include "app/services/webrtc/data_channel.h"
#include "base/json_read.h"
#include "protocol/control/control_messages.h"

namespace vx::control {

// Splits a PNG into control messages and joins them again on the other side. The sender measures
// the finished message and cuts the image only when it is too long; the receiver accepts parts
// strictly in sequence, so it needs just the next expected number and the bytes so far. A
// finished, refused or replaced assembly goes through reset().
std::vector<Json> screenshotMessages(ByteView png, std::int64_t id) {
  Json whole = screenshotData(png);
  if (whole.dump().size() + SessionCipher::kOverhead <= webrtc::kMaxDataChannelMessage) return {std::move(whole)};
  // Rounds up so that the remainder gets a part: 100,000 bytes give 144,999 / 45,000 = 3 parts, of
  // 45,000, 45,000 and 10,000 bytes.
  const std::size_t count = (png.size() + kScreenshotPartBytes - 1) / kScreenshotPartBytes;
  std::vector<Json> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = i * kScreenshotPartBytes;
    Json m = screenshotData(png.subspan(offset, std::min(kScreenshotPartBytes, png.size() - offset)));
    m["id"] = id;
    m["part"] = static_cast<std::int64_t>(i);
    m["parts"] = static_cast<std::int64_t>(count);
    out.push_back(std::move(m));
  }
  return out;
}

void ScreenshotAssembly::reset() {
  id_.reset();
  parts_ = 0;
  next_ = 0;
  data_.clear();
  data_.shrink_to_fit();
}

std::optional<Bytes> ScreenshotAssembly::add(const Json& message) {
  const std::optional<std::string> png = readOptionalString(message, "png");
  if (!png) return std::nullopt;
  const Json* parts = message.is_object() && message.contains("parts") ? &message["parts"] : nullptr;
  if (!parts || parts->is_null()) {
    reset();  // a whole image replaces any unfinished one
    return decodeBase64(*png);
  }
  const auto count = readOptionalInt(message, "parts");
  const auto id = readOptionalInt(message, "id");
  const auto part = readOptionalInt(message, "part");
  if (!count || !id || !part || *count < 1 || *count > kMaxScreenshotParts) {
    reset();
    return std::nullopt;
  }
  // Part 0 starts afresh even when another assembly is unfinished; a repeated later part fails the
  // check against next_ below and drops everything.
  if (*part == 0) {
    reset();
    id_ = *id;
    parts_ = *count;
  } else if (!id_ || *id != *id_ || *count != parts_ || *part != next_) {
    reset();
    return std::nullopt;
  }
  Bytes chunk = decodeBase64(*png);
  // The number of parts does not limit the size of each one, so the decoded total is checked
  // before it is appended.
  if (data_.size() + chunk.size() > kMaxScreenshotBytes) {
    reset();
    return std::nullopt;
  }
  data_.insert(data_.end(), chunk.begin(), chunk.end());
  next_ = *part + 1;
  if (next_ < parts_) return std::nullopt;
  Bytes image = std::move(data_);
  reset();
  return image;
}

}  // namespace vx::control
