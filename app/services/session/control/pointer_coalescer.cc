// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/control/pointer_coalescer.h"

#include <utility>

namespace vx {

// Overwrites the queued position even while an injection runs, so the running loop's next take()
// gets the newest one.
bool PointerCoalescer::offer(Position p) {
  queued_ = p;
  if (inFlight_) return false;
  inFlight_ = true;
  return true;
}

std::optional<PointerCoalescer::Position> PointerCoalescer::take() { return std::exchange(queued_, std::nullopt); }

}  // namespace vx
