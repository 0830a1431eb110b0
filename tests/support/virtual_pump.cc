// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/virtual_pump.h"

#include <glib.h>

namespace vx::test {

// Alternates posted work with non-blocking GLib iterations, sleeping 1 ms when GLib has nothing
// ready; pred is checked before the deadline, so even a zero limit tests it once.
bool pumpUntil(VirtualScheduler& sched, const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  gint64 end = g_get_monotonic_time() + limit.count() * 1000;
  for (;;) {
    sched.runPosted();
    if (pred()) return true;
    if (g_get_monotonic_time() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

}  // namespace vx::test
