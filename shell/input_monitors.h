// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor list (`Monitors`) and the monitor being shared (`Selected`).
// The monitors as input, capture and screenshots all read them
// (runtime/x11_monitors.h), read again only when the list is empty or older
// than 3 s on the monotonic clock, so that a flow of pointer events asks the
// server at most once per 3 s. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/x11_monitors.h"
#include "shell/input_display.h"

namespace vx::shell {

// A monitor in pixels of the X screen, as capture and screenshots see it.
using Monitor = rt::X11Monitor;

class MonitorList {
 public:
  // Microseconds of a monotonic clock; g_get_monotonic_time in the program.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::int64_t kMaxAgeMicros = 3'000'000;

  MonitorList(InputDisplay& display, Clock clock);

  const std::vector<Monitor>& monitors();
  // The selected monitor; all zero (and primary) when there is none. An
  // index out of range is reset to 0 here, at its first use.
  Monitor selected();
  // Stored unchecked; selected() checks it.
  void select(std::int32_t index) { selected_ = index; }
  std::int32_t selectedIndex() const { return selected_; }

 private:
  void read();

  InputDisplay& display_;
  Clock clock_;
  std::vector<Monitor> cache_;
  std::int64_t readAt_ = 0;
  std::int32_t selected_ = 0;
};

}  // namespace vx::shell
