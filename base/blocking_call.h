// SPDX-License-Identifier: GPL-3.0-or-later
// runBlocking(): runs blocking work (file system calls, directory scans, the
// server's password hashing) on GLib's worker pool, the pool GIO uses for
// its own asynchronous file functions, and resumes the awaiting coroutine on
// the main loop with the result or the exception. The work must touch nothing
// but what it captures by value (copies, or shared handles made for the
// purpose such as a shared FileDescriptor). Callers: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/completer.h"
#include "base/task.h"

namespace vx {

namespace detail {
// Starts work on a worker thread; the Completer ends on the main loop, with
// the exception work threw if it threw.
Completer<void> startOnWorker(std::function<void()> work);

template <typename T>
Task<T> awaitWorker(Completer<void> done, std::shared_ptr<std::optional<T>> slot) {
  co_await done;
  co_return std::move(**slot);
}
inline Task<void> awaitWorker(Completer<void> done) { co_await done; }
}  // namespace detail

// Callers name the std::function before the co_await: GCC 12 mishandles a
// lambda temporary inside a co_await operand (it is moved bitwise into the
// coroutine frame and its captures destroyed twice).
//
// Not a coroutine itself: the work is moved into the job before anything
// suspends, so the only state the awaiting coroutine keeps is the Completer
// and the result slot.
template <typename T>
Task<T> runBlocking(std::function<T()> work) {
  if constexpr (std::is_void_v<T>) {
    return detail::awaitWorker(detail::startOnWorker(std::move(work)));
  } else {
    auto slot = std::make_shared<std::optional<T>>();
    std::function<void()> job = [work = std::move(work), slot] { slot->emplace(work()); };
    return detail::awaitWorker<T>(detail::startOnWorker(std::move(job)), slot);
  }
}

}  // namespace vx
