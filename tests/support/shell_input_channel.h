// SPDX-License-Identifier: GPL-3.0-or-later
// ShellInputChannel: the shell's real input channel ("com.vexel/input", XTest
// on the X server named by $DISPLAY) installed on an in-process main-loop
// messenger, and the app's side of it, as the program wires them (with the
// toolkit's display open, as in the program). Tests that
// use it link vx_runtime and vx_shell_lib and hold the X server's input lock.
// Main thread only.
#pragma once

#include <memory>

#include "app/services/desktop/native_channel.h"
#include "runtime/main_loop_messenger.h"

namespace vx::test {

class ShellInputChannel {
 public:
  ShellInputChannel();
  ~ShellInputChannel();
  ShellInputChannel(const ShellInputChannel&) = delete;
  ShellInputChannel& operator=(const ShellInputChannel&) = delete;

  // The app's side: calls cross the messenger to the shell's handler.
  const std::shared_ptr<NativeChannel>& channel() const { return channel_; }

 private:
  std::shared_ptr<rt::MainLoopMessenger> messenger_;
  std::shared_ptr<NativeChannel> channel_;
};

}  // namespace vx::test
