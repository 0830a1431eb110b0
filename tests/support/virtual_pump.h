// SPDX-License-Identifier: GPL-3.0-or-later
// Drives a VirtualScheduler together with the real GLib main context, for
// tests whose code waits on real I/O (files, child processes) and on virtual
// timers at once: I/O completions arrive through GLib, while timers move
// only when the test advances the virtual clock.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "base/task.h"

#include "base/virtual_scheduler.h"

namespace vx::test {

// Iterates GLib and runs the scheduler's posted work until pred() holds;
// false when it does not within `limit` of real time.
bool pumpUntil(VirtualScheduler& sched, const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Pumps the scheduler and GLib until task ends, then gives its result.
template <typename T>
T awaitPumped(VirtualScheduler& sched, Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  if (!pumpUntil(sched, [&] { return task.done(); }, limit))
    throw std::runtime_error("test: task did not finish in time");
  struct Get {
    static Task<T> run(Task<T>& t) { co_return co_await std::move(t); }
  };
  auto t = Get::run(task);
  if constexpr (std::is_void_v<T>) {
    t.await_resume();
  } else {
    return t.await_resume();
  }
}

template <typename T>
T awaitPumped(VirtualScheduler& sched, Task<T>&& task) {
  return awaitPumped(sched, task);
}

}  // namespace vx::test
