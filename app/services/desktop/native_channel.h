// SPDX-License-Identifier: GPL-3.0-or-later
// The app's side of a named native channel to the shell ("com.vexel/input",
// "com.vexel/app"): one asynchronous call, answered on the main loop. The
// real implementation goes through the runtime's messenger; tests use fakes.
#pragma once

#include <string>

#include "base/task.h"
#include "runtime/channel_value.h"

namespace vx {

class NativeChannel {
 public:
  virtual ~NativeChannel() = default;
  // Never throws for an answer: errors, not-implemented and "no handler"
  // come back as the result's kind.
  virtual Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) = 0;
};

}  // namespace vx
