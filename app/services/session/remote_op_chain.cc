// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/remote_op_chain.h"

#include <utility>

#include "base/log.h"

namespace vx {

void RemoteOpChain::add(Operation op, std::string errorPrefix) {
  Completer<void> done;
  std::optional<Completer<void>> previous = std::exchange(tail_, done);
  // The first operation has no predecessor, so it waits on a completer that is already complete.
  if (!previous) {
    previous.emplace();
    previous->complete();
  }
  spawn(run(*previous, done, std::move(op), std::move(errorPrefix)));
}

Task<void> RemoteOpChain::run(Completer<void> previous, Completer<void> done, Operation op, std::string errorPrefix) {
  co_await previous;
  try {
    co_await op();
  } catch (const std::exception& e) {
    log(errorPrefix + e.what());
  }
  // Runs after a caught exception too; otherwise every later operation would wait forever.
  done.complete();
}

}  // namespace vx
