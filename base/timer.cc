// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/timer.h"

#include "base/main_thread.h"

namespace vx {

struct Timer::State {
  std::shared_ptr<Scheduler> scheduler;
  std::function<void()> fn;
  Duration period{0};
  bool periodic = false;
  bool active = true;
  // Changes at each re-arm of a periodic timer.
  TimerId id = 0;
};

Timer& Timer::operator=(Timer&& o) noexcept {
  if (this != &o) {
    cancel();
    s_ = std::move(o.s_);
  }
  return *this;
}

void Timer::arm(const std::shared_ptr<State>& s, Duration delay) {
  std::weak_ptr<State> weak = s;
  s->id = s->scheduler->schedule(delay, [weak] {
    auto state = weak.lock();
    if (!state || !state->active) return;
    if (state->periodic) {
      arm(state, state->period);  // re-armed first so a cancel inside fn stops it
    } else {
      // Spent before fn runs, so active() is false inside it and cancel() skips the scheduler.
      state->active = false;
    }
    auto fn = state->fn;  // the callback may destroy the Timer that owns it
    fn();
  });
}

Timer Timer::once(Duration delay, std::function<void()> fn) {
  Timer t;
  t.s_ = std::make_shared<State>();
  t.s_->scheduler = currentScheduler();
  t.s_->fn = std::move(fn);
  arm(t.s_, delay);
  return t;
}

Timer Timer::periodic(Duration period, std::function<void()> fn) {
  Timer t;
  t.s_ = std::make_shared<State>();
  t.s_->scheduler = currentScheduler();
  t.s_->fn = std::move(fn);
  t.s_->period = period;
  t.s_->periodic = true;
  arm(t.s_, period);
  return t;
}

void Timer::cancel() {
  if (!s_) return;  // an empty timer may go away anywhere
  VX_CHECK_MAIN_THREAD();
  if (s_->active) {
    s_->active = false;
    s_->scheduler->cancel(s_->id);
  }
  s_.reset();
}

bool Timer::active() const { return s_ && s_->active; }

}  // namespace vx
