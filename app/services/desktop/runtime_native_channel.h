// SPDX-License-Identifier: GPL-3.0-or-later
// RuntimeNativeChannel: the app's side of one named native channel, over the
// runtime's messenger. A call goes to the shell's handler on the main loop;
// its answer completes the call's Task, again on the main loop. When the
// messenger is gone (the window was destroyed) every call answers NoHandler.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/services/desktop/native_channel.h"
#include "runtime/messenger.h"

namespace vx {

class RuntimeNativeChannel : public NativeChannel {
 public:
  RuntimeNativeChannel(std::weak_ptr<rt::Messenger> messenger, std::string name);

  const std::string& name() const { return name_; }
  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) override;

 private:
  std::weak_ptr<rt::Messenger> messenger_;
  std::string name_;
};

}  // namespace vx
