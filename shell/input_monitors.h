// The monitor list (`Monitors`) and the monitor being shared (`Selected`).
// XRandR's active monitors of the default screen, read again only when the
// list is empty or older than 3 s on the monotonic clock, so that a flow of
// pointer events asks the server at most once per 3 s. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/input_display.h"

namespace vx::shell {

// A monitor in pixels of the X screen.
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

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
