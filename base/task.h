// SPDX-License-Identifier: GPL-3.0-or-later
// Task<T>: an eager coroutine result. The body starts running when the
// coroutine is called (like a future); co_await gives its value or rethrows
// its exception. A Task is awaited at most once. Dropping a Task does not stop
// the coroutine: it runs to its end and then frees itself.
//
// spawn() runs a Task nobody awaits: it catches the error, logs one line and
// never lets it escape. Main thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vx {

// The value of a Task<void> or Completer<void> where a value is needed.
struct Unit {
  bool operator==(const Unit&) const = default;
};

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;  // the Task object is gone: free the frame at the end

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      PromiseBase& p = h.promise();
      if (p.continuation) return p.continuation;
      if (p.detached) h.destroy();
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  std::suspend_never initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct Promise<void> : PromiseBase {
  void return_void() noexcept {}
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::Promise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      release();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { release(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return h_ && h_.done(); }
  // True when the coroutine ended with an exception.
  bool failed() const { return done() && h_.promise().error; }

  bool await_ready() const noexcept { return h_.done(); }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept { h_.promise().continuation = awaiting; }
  T await_resume() {
    auto& p = h_.promise();
    if (p.error) std::rethrow_exception(p.error);
    if constexpr (!std::is_void_v<T>) return std::move(*p.value);
  }

 private:
  explicit Task(Handle h) : h_(h) {}
  void release() {
    if (!h_) return;
    if (h_.done()) {
      h_.destroy();
    } else {
      // Still running or suspended: let it finish and free itself. Nobody
      // waits any more, so it must not resume a continuation that may be gone.
      h_.promise().detached = true;
      h_.promise().continuation = {};
    }
    h_ = {};
  }
  Handle h_;
};

namespace detail {
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}
  };
};
Detached spawnImpl(Task<void> task, std::string errorPrefix);
}  // namespace detail

// Runs a task nobody awaits. An error is logged as errorPrefix + its text.
inline void spawn(Task<void> task, std::string errorPrefix = "task failed: ") {
  detail::spawnImpl(std::move(task), std::move(errorPrefix));
}

}  // namespace vx
