// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and timer source of the whole application. Every timer and every
// "now" goes through the current Scheduler, so that tests can swap in a
// VirtualScheduler and advance time in microseconds. Main thread only, except
// postFromAnyThread().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vx {

using Duration = std::chrono::milliseconds;
using TimerId = std::uint64_t;

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Monotonic time in microseconds; only differences are meaningful.
  virtual std::int64_t monotonicMicros() const = 0;
  // Wall-clock time in microseconds since the Unix epoch.
  virtual std::int64_t wallMicros() const = 0;

  // Runs fn once after delay on the main loop. Ids are never reused.
  virtual TimerId schedule(Duration delay, std::function<void()> fn) = 0;
  // Cancels a pending timer; unknown or already fired ids are ignored.
  virtual void cancel(TimerId id) = 0;
  // Runs fn soon on the main loop, after the current callback returns, in
  // the order posted (used to resume coroutines without re-entrancy).
  virtual void post(std::function<void()> fn) = 0;
};

// Runs on the GLib default main context.
class GLibScheduler : public Scheduler {
 public:
  GLibScheduler();
  ~GLibScheduler() override;
  std::int64_t monotonicMicros() const override;
  std::int64_t wallMicros() const override;
  TimerId schedule(Duration delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  void post(std::function<void()> fn) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The scheduler everything uses; a GLibScheduler unless replaced.
std::shared_ptr<Scheduler> currentScheduler();
// Replaces the current scheduler; returns the previous one.
std::shared_ptr<Scheduler> setCurrentScheduler(std::shared_ptr<Scheduler> s);

// Hops onto the main loop from any thread (GStreamer and libsoup callbacks).
// fn runs on the default main context even when the caller is already there,
// before waiting work of a lower GLib priority (a higher number).
void postFromAnyThread(std::function<void()> fn, int priority = 0 /* G_PRIORITY_DEFAULT */);

// Shorthands over the current scheduler.
inline std::int64_t nowMonotonicMicros() { return currentScheduler()->monotonicMicros(); }
inline std::int64_t nowWallMicros() { return currentScheduler()->wallMicros(); }
inline std::int64_t nowWallMillis() { return currentScheduler()->wallMicros() / 1000; }

}  // namespace vx
