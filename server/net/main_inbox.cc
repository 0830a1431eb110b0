#include "server/net/main_inbox.h"

#include <exception>
#include <string>

#include "app/core/log.h"
#include "app/core/scheduler.h"

namespace vx::server {

void MainInbox::post(std::function<void()> fn) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    wake = !scheduled_;
    scheduled_ = true;
  }
  if (wake) {
    postFromAnyThread([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->drain();
    });
  }
}

void MainInbox::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    scheduled_ = false;
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      log(std::string("network event failed: ") + e.what());
    }
  }
}

}  // namespace vx::server
