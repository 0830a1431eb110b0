// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/task.h"

#include "base/errors.h"
#include "base/log.h"

namespace vx::detail {

Detached spawnImpl(Task<void> task, std::string errorPrefix) {
  try {
    co_await std::move(task);
  } catch (const CancelledError&) {
    // Cancellation by the owner is an expected end, not a failure.
  } catch (const std::exception& e) {
    log(errorPrefix + e.what());
  } catch (...) {
    log(errorPrefix + "unknown error");
  }
}

}  // namespace vx::detail
