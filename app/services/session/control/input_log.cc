// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/control/input_log.h"

#include <array>

#include "base/log.h"

namespace vx {

bool InputLog::isInput(std::string_view type) {
  static constexpr std::array<std::string_view, 7> kInput = {"mouse_move", "mouse_down", "mouse_up", "wheel",
                                                             "key_down",   "key_up",     "key_combo"};
  for (std::string_view t : kInput)
    if (t == type) return true;
  return false;
}

void InputLog::record(std::string_view type, const std::string& from, bool control) {
  ++count_;
  const std::int64_t now = nowMonotonicMicros();
  const std::int64_t interval = std::chrono::duration_cast<std::chrono::microseconds>(kInterval).count();
  // A silent call leaves the timestamp alone, so a steady stream cannot postpone the next line:
  // after one at 0 s, calls at 4 s and 9 s only count and one at 10 s is written.
  if (lastLineMicros_ && now - *lastLineMicros_ < interval) return;
  lastLineMicros_ = now;
  log("vexel: host: " + std::to_string(count_) + " input(s) received from " + from + " (last " + std::string(type) +
      ", control=" + (control ? "true" : "false") + ", injector=true)");
}

}  // namespace vx
