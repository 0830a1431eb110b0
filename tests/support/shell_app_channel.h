// SPDX-License-Identifier: GPL-3.0-or-later
// ShellAppChannel: the shell's real app channel ("com.vexel/app": launch at
// login as an autostart entry under the XDG configuration directory)
// installed on an in-process main-loop messenger, and the app's side of it,
// as the program wires them. Tests that use it link vx_runtime and
// vx_shell_lib. Main thread only.
#pragma once

#include <memory>

#include "app/services/desktop/native_channel.h"
#include "runtime/main_loop_messenger.h"

namespace vx::test {

class ShellAppChannel {
 public:
  ShellAppChannel();
  ~ShellAppChannel();
  ShellAppChannel(const ShellAppChannel&) = delete;
  ShellAppChannel& operator=(const ShellAppChannel&) = delete;

  // The app's side: calls cross the messenger to the shell's handler.
  const std::shared_ptr<NativeChannel>& channel() const { return channel_; }

 private:
  std::shared_ptr<rt::MainLoopMessenger> messenger_;
  std::shared_ptr<NativeChannel> channel_;
};

}  // namespace vx::test
