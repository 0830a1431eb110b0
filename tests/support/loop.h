// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers that drive the real GLib main loop from a test until something
// happens, with a generous limit so that a hang fails instead of blocking.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/task.h"

namespace vx::test {

// Iterates the default main context until pred() is true; false on time-out.
bool runLoopUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Iterates the loop for a while (lets pending work happen).
void runLoopFor(std::chrono::milliseconds d);

// Runs the loop until task ends and returns its value (or rethrows).
template <typename T>
T await(Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  if (!runLoopUntil([&] { return task.done(); }, limit)) throw std::runtime_error("test: task did not finish in time");
  // The task is done: resuming the awaiter just returns its result.
  struct Get {
    static Task<T> run(Task<T>& t) { co_return co_await std::move(t); }
  };
  if constexpr (std::is_void_v<T>) {
    auto t = Get::run(task);
    t.await_resume();
  } else {
    auto t = Get::run(task);
    return t.await_resume();
  }
}

template <typename T>
T await(Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return await(task, limit);
}

}  // namespace vx::test
