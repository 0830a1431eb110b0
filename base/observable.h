// SPDX-License-Identifier: GPL-3.0-or-later
// Base of every object that others display: observers are told after every
// change, once per operation. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "base/stream.h"

namespace vx {

class Observable {
 public:
  using ListenerId = std::uint64_t;

  virtual ~Observable() = default;

  ListenerId addListener(std::function<void()> fn);
  void removeListener(ListenerId id);
  // RAII form of addListener.
  Subscription observe(std::function<void()> fn) {
    return changes_.listen([f = std::move(fn)](const Unit&) { f(); });
  }

 protected:
  void notifyListeners() { changes_.emit(Unit{}); }

 private:
  Stream<Unit> changes_;
  std::map<ListenerId, Subscription> byId_;
  ListenerId nextId_ = 1;
};

}  // namespace vx
