// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/app_shell_channel.h"

namespace vx {

AppShellChannel::AppShellChannel(std::shared_ptr<NativeChannel> channel) : channel_(std::move(channel)) {}

Task<void> AppShellChannel::setLaunchAtLogin(bool enabled) {
  auto channel = channel_;  // the frame keeps the channel alive across the wait
  if (!channel) co_return;
  // Every answer kind is accepted: no handler, an error and not-implemented
  // are silent no-ops here; only an exception from the call propagates.
  rt::Map args;
  args.emplace("enabled", rt::Value(enabled));
  co_await channel->invoke("setLaunchAtLogin", rt::Value(std::move(args)));
}

}  // namespace vx
