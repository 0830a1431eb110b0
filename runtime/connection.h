// SPDX-License-Identifier: GPL-3.0-or-later
// Connection: the RAII handle of a listener registered with a runtime object
// (a facility's close-request or link callbacks). Dropping it, or calling
// reset(), removes the listener; removing it after the source is gone is
// harmless. Main thread only.
#pragma once

#include <functional>
#include <utility>

namespace vx::rt {

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Connection(Connection&& o) noexcept : disconnect_(std::exchange(o.disconnect_, {})) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      reset();
      disconnect_ = std::exchange(o.disconnect_, {});
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { reset(); }

  void reset() {
    if (auto fn = std::exchange(disconnect_, {})) fn();
  }
  bool connected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

}  // namespace vx::rt
