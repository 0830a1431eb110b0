// Drives a VirtualScheduler together with the real GLib main context, for
// tests whose code waits on real I/O (files, child processes) and on virtual
// timers at once: I/O completions arrive through GLib, while timers move
// only when the test advances the virtual clock.
#pragma once

#include <chrono>
#include <functional>

#include "app/core/virtual_scheduler.h"

namespace vx::test {

// Iterates GLib and runs the scheduler's posted work until pred() holds;
// false when it does not within `limit` of real time.
bool pumpUntil(VirtualScheduler& sched, const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace vx::test
