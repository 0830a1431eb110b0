// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loop.h"

#include <glib.h>

namespace vx::test {

bool runLoopUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  gint64 end = g_get_monotonic_time() + limit.count() * 1000;
  while (!pred()) {
    if (g_get_monotonic_time() >= end) return false;
    // Block briefly so timers and I/O can wake us; never spin hot.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void runLoopFor(std::chrono::milliseconds d) {
  gint64 end = g_get_monotonic_time() + d.count() * 1000;
  while (g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

}  // namespace vx::test
