// SPDX-License-Identifier: GPL-3.0-or-later
// Completer<T>: a one-shot result that some code completes and any number of
// coroutines await. Completing twice is ignored (the first result stands).
// Waiters are resumed through the scheduler, never inside complete(), so the
// completing code is not re-entered. When every copy of a pending Completer
// is gone, its waiters get BrokenPromise instead of hanging for ever.
// Main thread only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/errors.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "base/timer.h"

namespace vx {

template <typename T = void>
class Completer {
  using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

  struct State {
    std::optional<Stored> value;
    std::exception_ptr error;
    bool completed = false;
    std::vector<std::function<void()>> waiters;

    bool finish() {
      if (completed) return false;
      completed = true;
      auto scheduler = currentScheduler();
      for (auto& w : waiters) scheduler->post(std::move(w));
      waiters.clear();
      return true;
    }
  };

  // Shared by the copies of one Completer; its end means "abandoned".
  struct Owner {
    std::shared_ptr<State> state = std::make_shared<State>();
    ~Owner() {
      if (!state->completed) {
        state->error = std::make_exception_ptr(BrokenPromise());
        state->finish();
      }
    }
  };

  struct Awaiter {
    std::shared_ptr<State> s;
    bool await_ready() const noexcept { return s->completed; }
    void await_suspend(std::coroutine_handle<> h) {
      s->waiters.push_back([h] { h.resume(); });
    }
    T await_resume() const {
      if (s->error) std::rethrow_exception(s->error);
      if constexpr (!std::is_void_v<T>) return *s->value;
    }
  };

 public:
  Completer() : owner_(std::make_shared<Owner>()) {}

  template <typename U = Stored>
  bool complete(U&& v = U{}) {
    auto& s = *owner_->state;
    if (s.completed) return false;
    s.value.emplace(std::forward<U>(v));
    return s.finish();
  }
  bool completeError(std::exception_ptr e) {
    auto& s = *owner_->state;
    if (s.completed) return false;
    s.error = std::move(e);
    return s.finish();
  }
  template <typename E>
  bool fail(E&& e) {
    return completeError(std::make_exception_ptr(std::forward<E>(e)));
  }
  bool isCompleted() const { return owner_->state->completed; }

  // Awaits the result, as often as wanted by as many coroutines as wanted.
  Awaiter operator co_await() const { return Awaiter{owner_->state}; }

  // The result as a Task; with a limit, TimeoutError when it does not come in
  // time (the Completer itself stays pending and may still complete later).
  Task<T> future() const {
    // A named awaiter: GCC 12 destroys a braced temporary awaiter of a
    // suspending co_await twice (a shared_ptr released twice, heap corrupted).
    Awaiter awaiter{owner_->state};
    co_return co_await awaiter;
  }
  Task<T> future(Duration limit) const;

  // Calls fn (through the scheduler) once the result is there.
  void whenComplete(std::function<void()> fn) const {
    auto& s = *owner_->state;
    if (s.completed) {
      currentScheduler()->post(std::move(fn));
    } else {
      s.waiters.push_back(std::move(fn));
    }
  }

  // The result, when completed and successful.
  const Stored* peek() const {
    auto& s = *owner_->state;
    return s.completed && !s.error ? &*s.value : nullptr;
  }

 private:
  std::shared_ptr<Owner> owner_;
};

template <>
inline Task<void> Completer<void>::future() const {
  Awaiter awaiter{owner_->state};  // named: see future() above
  co_await awaiter;
}

template <typename T>
Task<T> Completer<T>::future(Duration limit) const {
  // Race the result against a timer; whichever comes first completes `race`
  // and the loser is ignored, so the time-out completes at most once.
  Completer<T> race;
  auto state = owner_->state;
  Timer timer = Timer::once(limit, [race]() mutable { race.fail(TimeoutError()); });
  whenComplete([race, state]() mutable {
    if (state->error) {
      race.completeError(state->error);
    } else if constexpr (std::is_void_v<T>) {
      race.complete();
    } else {
      race.complete(*state->value);
    }
  });
  if constexpr (std::is_void_v<T>) {
    co_await race;
  } else {
    co_return co_await race;
  }
}

// Resolves after d on the current scheduler.
Task<void> delay(Duration d);

// Awaits task with a time limit; TimeoutError when it does not end in time.
// The task keeps running after a time-out; its late result is dropped.
template <typename T>
Task<T> withTimeout(Task<T> task, Duration limit) {
  Completer<T> result;
  auto forward = [](Task<T> t, Completer<T> c) -> Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        c.complete();
      } else {
        c.complete(co_await std::move(t));
      }
    } catch (...) {
      c.completeError(std::current_exception());
    }
  };
  Task<void> running = forward(std::move(task), result);
  if constexpr (std::is_void_v<T>) {
    co_await result.future(limit);
  } else {
    co_return co_await result.future(limit);
  }
}

}  // namespace vx
