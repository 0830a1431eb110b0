// SPDX-License-Identifier: GPL-3.0-or-later
// InputLog: the host's diagnostic trace of the viewer's input. Every input
// message counts, whether or not the rights let it through (so a log shows
// input that was refused), and a line is written on the first one and then
// at most every 10 seconds, so a stream of pointer moves does not flood the
// log. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/scheduler.h"

namespace vx {

class InputLog {
 public:
  static constexpr Duration kInterval = std::chrono::seconds(10);

  // The message types that count as input.
  static bool isInput(std::string_view type);

  // Counts one input message of `type` from the client `from`; writes
  //   "vexel: host: N input(s) received from ID (last TYPE, control=B, injector=true)"
  // when it is the first or the last line is at least 10 s old.
  void record(std::string_view type, const std::string& from, bool control);

  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  std::optional<std::int64_t> lastLineMicros_;
};

}  // namespace vx
