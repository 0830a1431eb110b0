// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/shell_input_channel.h"

#include "app/services/desktop/runtime_native_channel.h"
#include "shell/input_channel.h"
#include "tests/support/loop.h"

// The toolkit's display, which the shell always has open (screenshots read
// the root window through it). Declared here because this support library
// does not see the toolkit's headers; the programs that use this class link
// the shell library and with it the toolkit.
extern "C" void gdk_init(int* argc, char*** argv);

namespace vx::test {

ShellInputChannel::ShellInputChannel() : messenger_(std::make_shared<rt::MainLoopMessenger>()) {
  gdk_init(nullptr, nullptr);
  input_channel_register([this](const std::string& name, rt::MethodHandler handler) {
    messenger_->setMethodHandler(name, std::move(handler));
  });
  channel_ = std::make_shared<RuntimeNativeChannel>(messenger_, shell::InputChannel::kName);
}

ShellInputChannel::~ShellInputChannel() {
  // Keys or buttons a failed test left down must not stay down on the server.
  auto answered = std::make_shared<bool>(false);
  messenger_->invokeMethod(shell::InputChannel::kName, "releaseAll", rt::Value(),
                           [answered](rt::MethodResult) { *answered = true; });
  runLoopUntil([&] { return *answered; }, std::chrono::seconds(2));
  messenger_->setMethodHandler(shell::InputChannel::kName, nullptr);
}

}  // namespace vx::test
