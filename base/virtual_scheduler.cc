// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/virtual_scheduler.h"

namespace vx {

VirtualScheduler::VirtualScheduler(std::int64_t wallStartMicros) : wallStart_(wallStartMicros) {}

TimerId VirtualScheduler::schedule(Duration delay, std::function<void()> fn) {
  TimerId id = nextId_++;
  std::int64_t due = monotonic_ + std::max<std::int64_t>(0, delay.count()) * 1000;
  timers_.emplace(std::make_pair(due, id), std::move(fn));
  dueOf_[id] = due;
  return id;
}

void VirtualScheduler::cancel(TimerId id) {
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  timers_.erase({it->second, id});
  dueOf_.erase(it);
}

void VirtualScheduler::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void VirtualScheduler::runPosted() {
  while (!posted_.empty()) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    fn();
  }
}

void VirtualScheduler::advance(std::chrono::microseconds d) {
  std::int64_t target = monotonic_ + d.count();
  runPosted();
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto it = timers_.begin();
    monotonic_ = it->first.first;
    auto fn = std::move(it->second);
    // Both entries go before fn runs, so fn may cancel or schedule freely; a timer it adds within
    // target still fires in this call.
    dueOf_.erase(it->first.second);
    timers_.erase(it);
    fn();
    runPosted();
  }
  monotonic_ = target;
  runPosted();
}

ScopedVirtualScheduler::ScopedVirtualScheduler()
    : sched_(std::make_shared<VirtualScheduler>()), previous_(setCurrentScheduler(sched_)) {}

ScopedVirtualScheduler::~ScopedVirtualScheduler() { setCurrentScheduler(previous_); }

}  // namespace vx
