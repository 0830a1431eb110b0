// SPDX-License-Identifier: GPL-3.0-or-later
// MainInbox: work handed from the network threads to the main loop. Closures
// posted from any thread run on the main loop in the order posted; a burst of
// them costs one wake-up of the loop, not one each. One wake-up works for at
// most kSlice and leaves the rest for the next, so that timers and other
// sources of the loop (Redis replies, heartbeats) are never held up by a
// long burst. Main thread for drain, any thread for post().
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vx::server {

class MainInbox : public std::enable_shared_from_this<MainInbox> {
 public:
  static std::shared_ptr<MainInbox> create() { return std::shared_ptr<MainInbox>(new MainInbox()); }
  // Any thread.
  void post(std::function<void()> fn);

  static constexpr std::chrono::milliseconds kSlice{20};

 private:
  MainInbox() = default;
  void drain();

  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  bool scheduled_ = false;                   // a drain is on its way to the main loop
  std::deque<std::function<void()>> taken_;  // main thread: taken from queue_, not run yet
};

}  // namespace vx::server
