// SPDX-License-Identifier: GPL-3.0-or-later
// RemoteOpChain: runs asynchronous operations one after the other, in the
// order they were added, like a browser's operations chain. The peer link
// applies remote descriptions and candidates through it: webrtcbin refuses a
// candidate while the description before it is still being set. An
// operation that raises is logged and the next one runs all the same.
//
// Each operation runs in a detached task that holds only what it was given,
// so the chain object itself may go while operations are pending (they
// still run, in order). Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/completer.h"
#include "base/task.h"

namespace vx {

class RemoteOpChain {
 public:
  using Operation = std::function<Task<void>()>;

  // Runs `op` once every operation added before it has finished; an error
  // it raises is logged as `errorPrefix` followed by its message.
  void add(Operation op, std::string errorPrefix);

 private:
  static Task<void> run(Completer<void> previous, Completer<void> done, Operation op, std::string errorPrefix);

  // Completes when the latest operation has run.
  std::optional<Completer<void>> tail_;
};

}  // namespace vx
