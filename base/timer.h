// SPDX-License-Identifier: GPL-3.0-or-later
// RAII timers on the current scheduler: destroying or cancelling a Timer
// guarantees its callback will not run again, even when done from inside the
// callback itself. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/scheduler.h"

namespace vx {

class Timer {
 public:
  Timer() = default;
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& o) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  // Runs fn once after delay.
  static Timer once(Duration delay, std::function<void()> fn);
  // Runs fn every period, first after one period.
  static Timer periodic(Duration period, std::function<void()> fn);

  void cancel();
  bool active() const;

 private:
  struct State;
  static void arm(const std::shared_ptr<State>& s, Duration delay);
  std::shared_ptr<State> s_;
};

}  // namespace vx
