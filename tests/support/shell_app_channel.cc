// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/shell_app_channel.h"

#include "app/services/desktop/app_shell_channel.h"
#include "app/services/desktop/runtime_native_channel.h"
#include "shell/app_channel.h"

namespace vx::test {

// Registers the shell's handler on a new messenger, then gives the app's side a channel on that
// same messenger, so calls stay within the process; the destructor unregisters the handler.
ShellAppChannel::ShellAppChannel() : messenger_(std::make_shared<rt::MainLoopMessenger>()) {
  app_channel_register(messenger_.get());
  channel_ = std::make_shared<RuntimeNativeChannel>(messenger_, AppShellChannel::kChannelName);
}

ShellAppChannel::~ShellAppChannel() { messenger_->setMethodHandler(AppShellChannel::kChannelName, nullptr); }

}  // namespace vx::test
