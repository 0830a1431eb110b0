// SPDX-License-Identifier: GPL-3.0-or-later
// Messenger: the endpoint on which named native channels meet. The app calls
// a method on a channel by name; the shell installs one handler per channel.
// Contract of every implementation: a call is delivered later on the main
// loop, never inside invokeMethod(); calls reach a channel's handler in the
// order they were made; the reply arrives later on the main loop, never inside
// the handler's reply() call; a channel without a handler answers NoHandler;
// arguments and results are copied, so neither side keeps references into the
// other. Main thread only.
#pragma once

#include <string>

#include "runtime/channel_value.h"

namespace vx::rt {

class Messenger {
 public:
  virtual ~Messenger() = default;

  // Calls `method` on `channel`; `reply` is called exactly once with the
  // answer (unless the messenger itself is destroyed first).
  virtual void invokeMethod(const std::string& channel, const std::string& method, const Value& args, Reply reply) = 0;

  // Installs the handler of a channel, replacing any earlier one; an empty
  // handler removes it. Calls already queued go to the handler installed
  // when they are delivered.
  virtual void setMethodHandler(const std::string& channel, MethodHandler handler) = 0;
};

}  // namespace vx::rt
