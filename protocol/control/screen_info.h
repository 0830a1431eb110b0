// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenInfo: one screen of the host that can be shared. The same JSON form
// travels in the host's state on the control channel and comes from the
// input channel's screen list. sourceId (the capture source) stays on the
// host and is not part of the JSON form. A plain immutable-by-convention
// value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"

namespace vx {

struct ScreenInfo {
  // Position in the host's list, 0 first.
  std::int64_t index = 0;
  std::string name;
  // Pixels; 0 when the size is not reported.
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool primary = false;
  std::optional<std::string> sourceId;
  // The monitor's top-left corner on the X screen, in pixels, when the
  // input channel reports it. Kept on the host (not part of the JSON form):
  // the capture reads exactly this monitor's rectangle.
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;

  // Keys in order: index, name, width, height, primary.
  Json toJson() const;
  // Absent or null keys take the defaults ("x" and "y", read when present,
  // stay absent); integers accept reals
  // (truncated); a wrongly typed value throws JsonDecodeError.
  static ScreenInfo fromJson(const Json& json);

  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

}  // namespace vx
