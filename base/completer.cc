// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/completer.h"

namespace vx {

// Waits without blocking the thread, by letting a one-shot timer complete a Completer.
Task<void> delay(Duration d) {
  Completer<void> done;
  Timer timer = Timer::once(d, [done]() mutable { done.complete(); });
  co_await done;
}

}  // namespace vx
