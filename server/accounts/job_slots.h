// SPDX-License-Identifier: GPL-3.0-or-later
// JobSlots: a bound on expensive jobs running at once (password hashes, each
// of which holds 64 MiB while it runs). A job takes a slot before it starts
// and gives it back when its Slot goes away, even if the service that took
// it is gone by then. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace vx::server {

class JobSlots {
 public:
  class Slot {
   public:
    Slot(Slot&& other) noexcept : running_(std::move(other.running_)) {}
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot() {
      if (running_) --*running_;
    }

   private:
    friend class JobSlots;
    explicit Slot(std::shared_ptr<std::size_t> running) : running_(std::move(running)) { ++*running_; }
    std::shared_ptr<std::size_t> running_;
  };

  explicit JobSlots(std::size_t limit) : limit_(limit) {}

  // A slot, or none while `limit` jobs run.
  std::optional<Slot> tryTake() {
    if (*running_ >= limit_) return std::nullopt;
    return Slot(running_);
  }
  std::size_t running() const { return *running_; }

 private:
  std::size_t limit_;
  std::shared_ptr<std::size_t> running_ = std::make_shared<std::size_t>(0);
};

}  // namespace vx::server
