// SPDX-License-Identifier: GPL-3.0-or-later
// MainLoopMessenger: the messenger of a running view. Calls and replies go
// through one first-in first-out queue drained by an idle source on the GLib
// default main context, so a call never runs inside invokeMethod(), a reply
// never runs inside the handler's reply(), and everything keeps its order.
// Destroying the messenger drops what is still queued. Main thread only.
#pragma once

#include <memory>

#include "runtime/messenger.h"

namespace vx::rt {

class MainLoopMessenger : public Messenger {
 public:
  MainLoopMessenger();
  ~MainLoopMessenger() override;
  MainLoopMessenger(const MainLoopMessenger&) = delete;
  MainLoopMessenger& operator=(const MainLoopMessenger&) = delete;

  void invokeMethod(const std::string& channel, const std::string& method, const Value& args, Reply reply) override;
  void setMethodHandler(const std::string& channel, MethodHandler handler) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace vx::rt
