// SPDX-License-Identifier: GPL-3.0-or-later
// Broadcast streams with RAII subscriptions. emit() calls every listener
// synchronously, in subscription order. A listener may cancel its own or any
// other subscription, subscribe new listeners (they see the next event, not
// this one) or emit again from inside its callback. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/task.h"

namespace vx {

// Cancels its listener when destroyed or cancelled.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> canceller) : cancel_(std::move(canceller)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

template <typename T>
class Stream {
  struct Entry {
    std::function<void(const T&)> fn;
    bool alive = true;
  };
  struct Core {
    std::vector<std::shared_ptr<Entry>> entries;
    bool closed = false;
  };

 public:
  Stream() : core_(std::make_shared<Core>()) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  Subscription listen(std::function<void(const T&)> fn) {
    if (core_->closed) return {};
    auto entry = std::make_shared<Entry>(Entry{std::move(fn)});
    core_->entries.push_back(entry);
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<Entry> weakEntry = entry;
    return Subscription([weakCore, weakEntry] {
      auto e = weakEntry.lock();
      if (!e) return;
      e->alive = false;
      if (auto c = weakCore.lock()) std::erase(c->entries, e);
    });
  }

  void emit(const T& value) {
    if (core_->closed) return;
    auto keepCore = core_;  // a listener may destroy the stream's owner
    auto snapshot = core_->entries;
    for (auto& e : snapshot) {
      if (e->alive) e->fn(value);
    }
  }

  // Drops every listener; later emits and listens do nothing.
  void close() {
    core_->closed = true;
    for (auto& e : core_->entries) e->alive = false;
    core_->entries.clear();
  }

  std::size_t listenerCount() const { return core_->entries.size(); }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace vx
