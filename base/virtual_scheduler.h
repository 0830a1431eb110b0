// SPDX-License-Identifier: GPL-3.0-or-later
// A scheduler whose time only moves when a test advances it. Timers fire in
// due order (ties in scheduling order); posted work runs before and after
// every timer, like the real loop would run it.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "base/scheduler.h"

namespace vx {

class VirtualScheduler : public Scheduler {
 public:
  // Wall clock starts at 2026-01-01T00:00:00Z unless set.
  explicit VirtualScheduler(std::int64_t wallStartMicros = 1767225600000000LL);

  std::int64_t monotonicMicros() const override { return monotonic_; }
  std::int64_t wallMicros() const override { return wallStart_ + monotonic_; }
  TimerId schedule(Duration delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  void post(std::function<void()> fn) override;

  // Runs posted work until none is left.
  void runPosted();
  // Moves time forward by d, firing every timer that falls due on the way.
  void advance(std::chrono::microseconds d);
  // Moves the wall clock without moving monotonic time (a clock change).
  void setWallMicros(std::int64_t wall) { wallStart_ = wall - monotonic_; }
  std::size_t pendingTimers() const { return timers_.size(); }
  std::size_t pendingPosted() const { return posted_.size(); }

 private:
  std::int64_t monotonic_ = 0;
  std::int64_t wallStart_;
  TimerId nextId_ = 1;
  // Keyed by (due time, id) so that equal due times keep scheduling order.
  std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> timers_;
  std::map<TimerId, std::int64_t> dueOf_;
  std::deque<std::function<void()>> posted_;
};

// Installs a VirtualScheduler as the current scheduler for a scope.
class ScopedVirtualScheduler {
 public:
  ScopedVirtualScheduler();
  ~ScopedVirtualScheduler();
  ScopedVirtualScheduler(const ScopedVirtualScheduler&) = delete;
  ScopedVirtualScheduler& operator=(const ScopedVirtualScheduler&) = delete;
  VirtualScheduler& operator*() { return *sched_; }
  VirtualScheduler* operator->() { return sched_.get(); }

 private:
  std::shared_ptr<VirtualScheduler> sched_;
  std::shared_ptr<Scheduler> previous_;
};

}  // namespace vx
