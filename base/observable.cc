#include "base/observable.h"

namespace vx {

Observable::ListenerId Observable::addListener(std::function<void()> fn) {
  ListenerId id = nextId_++;
  byId_.emplace(id, observe(std::move(fn)));
  return id;
}

void Observable::removeListener(ListenerId id) { byId_.erase(id); }

}  // namespace vx
