// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/main_inbox.h"

#include <exception>
#include <string>

#include "base/log.h"
#include "base/scheduler.h"

namespace vx::server {

// post() appends under the lock and wakes the main loop only when no wake-up is pending. drain()
// moves the queue behind what the last slice left over and runs closures outside the lock, so they
// may post again.
void MainInbox::post(std::function<void()> fn) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    wake = !scheduled_;
    scheduled_ = true;
  }
  if (wake) {
    postFromAnyThread([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->drain();
    });
  }
}

void MainInbox::drain() {
  {
    std::lock_guard lock(mutex_);
    for (auto& fn : queue_) taken_.push_back(std::move(fn));
    queue_.clear();
    // Cleared under the lock that empties the queue, so a closure posted right afterwards
    // schedules a new drain and is not stranded.
    scheduled_ = false;
  }
  const auto end = std::chrono::steady_clock::now() + kSlice;
  while (!taken_.empty() && std::chrono::steady_clock::now() < end) {
    auto fn = std::move(taken_.front());
    taken_.pop_front();
    try {
      fn();
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("network event failed: ") + e.what());
    }
  }
  if (taken_.empty()) return;
  // The rest after the loop's other sources had their turn.
  postFromAnyThread([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->drain();
  });
}

}  // namespace vx::server
