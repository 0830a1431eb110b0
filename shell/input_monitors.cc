// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_monitors.h"

namespace vx::shell {

// Caches the monitor list and resolves the selected index against it. selected() goes through
// monitors(), so the index is checked against a list that has just passed the age test.
MonitorList::MonitorList(InputDisplay& display, Clock clock) : display_(display), clock_(std::move(clock)) {}

const std::vector<Monitor>& MonitorList::monitors() {
  // An empty result is not kept: the next call asks again.
  if (cache_.empty() || clock_() - readAt_ > kMaxAgeMicros) read();
  return cache_;
}

void MonitorList::read() {
  readAt_ = clock_();
  cache_ = rt::readX11Monitors(display_.get());
}

Monitor MonitorList::selected() {
  const std::vector<Monitor>& list = monitors();
  if (list.empty()) {
    Monitor none;
    none.primary = true;
    return none;
  }
  // The reset is stored: index 2 with two monitors becomes 0 and stays 0 if a third one returns.
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= list.size()) selected_ = 0;
  return list[static_cast<std::size_t>(selected_)];
}

}  // namespace vx::shell
