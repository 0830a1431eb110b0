// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/observable.h"

#include "base/main_thread.h"

namespace vx {

Observable::ListenerId Observable::addListener(std::function<void()> fn) {
  VX_CHECK_MAIN_THREAD();
  ListenerId id = nextId_++;
  byId_.emplace(id, observe(std::move(fn)));
  return id;
}

void Observable::removeListener(ListenerId id) {
  VX_CHECK_MAIN_THREAD();
  byId_.erase(id);
}

}  // namespace vx
