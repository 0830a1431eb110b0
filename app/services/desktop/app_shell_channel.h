// SPDX-License-Identifier: GPL-3.0-or-later
// AppShellChannel: the app's side of the native channel "com.vexel/app". On
// this desktop the app only switches launch at login through it. A shell
// without the channel, or one that answers with an error or
// not-implemented, is a quiet no-op; a failure of the call itself reaches
// the caller. One per program. Main thread only.
#pragma once

#include <memory>

#include "app/services/desktop/native_channel.h"
#include "base/task.h"

namespace vx {

class AppShellChannel {
 public:
  static constexpr const char* kChannelName = "com.vexel/app";

  explicit AppShellChannel(std::shared_ptr<NativeChannel> channel);

  Task<void> setLaunchAtLogin(bool enabled);

 private:
  std::shared_ptr<NativeChannel> channel_;
};

}  // namespace vx
