// MethodChannel: one named channel on a messenger, seen from either side.
// The side that serves it installs a handler; the side that uses it calls
// methods and gets success, error, not-implemented or no-handler answers.
// The channel object holds no state of its own: dropping it leaves an
// installed handler in place. Header-only, so the app side can use it
// without linking the runtime library. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "runtime/messenger.h"

namespace vx::rt {

class MethodChannel {
 public:
  MethodChannel(std::shared_ptr<Messenger> messenger, std::string name)
      : messenger_(std::move(messenger)), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  void invokeMethod(const std::string& method, const Value& args, Reply reply) const {
    messenger_->invokeMethod(name_, method, args, std::move(reply));
  }
  // An empty handler removes the channel's handler.
  void setMethodCallHandler(MethodHandler handler) const {
    messenger_->setMethodHandler(name_, std::move(handler));
  }

 private:
  std::shared_ptr<Messenger> messenger_;
  std::string name_;
};

}  // namespace vx::rt
