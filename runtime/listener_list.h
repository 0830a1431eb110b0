// SPDX-License-Identifier: GPL-3.0-or-later
// ListenerList<Args...>: the callbacks registered with one runtime source,
// each removed by dropping the Connection that add() returned. The list may
// die before its connections, and a callback may add or remove listeners
// while being called. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "runtime/connection.h"

namespace vx::rt {

template <typename... Args>
class ListenerList {
 public:
  using Callback = std::function<void(Args...)>;

  Connection add(Callback fn) {
    auto id = state_->nextId++;
    state_->listeners.emplace(id, std::move(fn));
    std::weak_ptr<State> weak = state_;
    return Connection([weak, id] {
      if (auto s = weak.lock()) s->listeners.erase(id);
    });
  }

  // Calls every listener present when the call starts and still present
  // when its turn comes.
  void notify(Args... args) const {
    std::vector<std::uint64_t> ids;
    for (auto& [id, fn] : state_->listeners) ids.push_back(id);
    auto keep = state_;
    for (auto id : ids) {
      auto it = keep->listeners.find(id);
      if (it == keep->listeners.end()) continue;
      auto fn = it->second;  // the listener may remove itself while running
      fn(args...);
    }
  }

  bool empty() const { return state_->listeners.empty(); }

 private:
  struct State {
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, Callback> listeners;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vx::rt
