// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/scheduler.h"

#include <glib.h>

#include <deque>
#include <unordered_map>

#include "base/log.h"
#include "base/main_thread.h"

namespace vx {

struct GLibScheduler::Impl {
  // Owned by its GLib source, whose destroy callback deletes it after firing or removal.
  struct Pending {
    Impl* owner;
    TimerId id;
  };
  std::unordered_map<TimerId, std::pair<guint, std::function<void()>>> timers;
  TimerId nextId = 1;
  std::deque<std::function<void()>> queue;
  guint drainSource = 0;

  static gboolean fire(gpointer data) {
    auto* p = static_cast<Pending*>(data);
    auto it = p->owner->timers.find(p->id);
    if (it != p->owner->timers.end()) {
      // Take the callback out first: it may cancel or reschedule timers.
      auto fn = std::move(it->second.second);
      // Erased before the call, so cancel(id) from inside fn finds nothing and leaves the source
      // to the G_SOURCE_REMOVE below.
      p->owner->timers.erase(it);
      runGuarded(fn);
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean drain(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Cleared before any callback runs, since returning G_SOURCE_REMOVE ends this source and a
    // later post() must add a new one.
    self->drainSource = 0;
    // Work posted while draining runs in this same pass, in order.
    while (!self->queue.empty()) {
      auto fn = std::move(self->queue.front());
      self->queue.pop_front();
      runGuarded(fn);
    }
    return G_SOURCE_REMOVE;
  }

  // Stops exceptions here, because they must not unwind through GLib's C frames, and lets the rest
  // of the queue still run.
  static void runGuarded(std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      log(LogLevel::kError, std::string("unhandled error in main-loop callback: ") + e.what());
    } catch (...) {
      log(LogLevel::kError, "unhandled error in main-loop callback");
    }
  }
};

GLibScheduler::GLibScheduler() : impl_(std::make_unique<Impl>()) {}

GLibScheduler::~GLibScheduler() {
  for (auto& [id, entry] : impl_->timers) g_source_remove(entry.first);
  if (impl_->drainSource) g_source_remove(impl_->drainSource);
}

std::int64_t GLibScheduler::monotonicMicros() const { return g_get_monotonic_time(); }
std::int64_t GLibScheduler::wallMicros() const { return g_get_real_time(); }

TimerId GLibScheduler::schedule(Duration delay, std::function<void()> fn) {
  VX_CHECK_MAIN_THREAD();
  TimerId id = impl_->nextId++;
  auto* pending = new Impl::Pending{impl_.get(), id};
  // A negative delay means at once; cast directly, -5 would wrap to 4294967291 ms.
  guint ms = delay.count() < 0 ? 0 : static_cast<guint>(delay.count());
  guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &Impl::fire, pending,
                                    [](gpointer d) { delete static_cast<Impl::Pending*>(d); });
  impl_->timers.emplace(id, std::make_pair(source, std::move(fn)));
  return id;
}

void GLibScheduler::cancel(TimerId id) {
  VX_CHECK_MAIN_THREAD();
  auto it = impl_->timers.find(id);
  if (it == impl_->timers.end()) return;
  g_source_remove(it->second.first);
  impl_->timers.erase(it);
}

void GLibScheduler::post(std::function<void()> fn) {
  VX_CHECK_MAIN_THREAD();  // other threads use postFromAnyThread
  impl_->queue.push_back(std::move(fn));
  if (!impl_->drainSource) {
    // Default priority instead of the usual lower idle one, so ready timers do not starve posted
    // work.
    impl_->drainSource = g_idle_add_full(G_PRIORITY_DEFAULT, &Impl::drain, impl_.get(), nullptr);
  }
}

namespace {
std::shared_ptr<Scheduler>& current() {
  static std::shared_ptr<Scheduler> s = std::make_shared<GLibScheduler>();
  return s;
}
}  // namespace

std::shared_ptr<Scheduler> currentScheduler() {
  VX_CHECK_MAIN_THREAD();
  return current();
}

std::shared_ptr<Scheduler> setCurrentScheduler(std::shared_ptr<Scheduler> s) {
  VX_CHECK_MAIN_THREAD();
  auto previous = std::move(current());
  // Null installs a fresh GLibScheduler, so current() is not left empty.
  current() = s ? std::move(s) : std::make_shared<GLibScheduler>();
  return previous;
}

void postFromAnyThread(std::function<void()> fn, int priority) {
  auto* heap = new std::function<void()>(std::move(fn));
  // g_idle_add_full rather than g_main_context_invoke: invoke would run the
  // handler in place when called on the owning thread before the loop runs.
  g_idle_add_full(
      priority,
      [](gpointer d) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(d);
        try {
          (*f)();
        } catch (const std::exception& e) {
          log(LogLevel::kError, std::string("unhandled error in main-loop callback: ") + e.what());
        }
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

}  // namespace vx
