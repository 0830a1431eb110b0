// SPDX-License-Identifier: GPL-3.0-or-later
// PointerCoalescer: the host's queue of pointer positions waiting for the
// injector. It holds at most one position (a newer one replaces it) and a
// flag for the one injection in flight, so that a fast stream of moves costs
// one injection at a time and only the latest position is injected next.
// SessionControl runs the injection loop; this class keeps its state.
// Main thread only.
#pragma once

#include <optional>

namespace vx {

class PointerCoalescer {
 public:
  struct Position {
    double x = 0;
    double y = 0;
    bool operator==(const Position&) const = default;
  };

  // Queues a position, replacing the queued one. True when no injection is
  // in flight: the caller marks one and must run the loop (take() until
  // nothing is left, then finish()).
  bool offer(Position p);
  // The queued position, leaving the queue empty.
  std::optional<Position> take();
  // The injection loop ended (normally or by an error).
  void finish() { inFlight_ = false; }
  // Forgets a queued position that was not injected yet (a button press
  // carries its own position).
  void dropQueued() { queued_.reset(); }

  bool inFlight() const { return inFlight_; }

 private:
  std::optional<Position> queued_;
  bool inFlight_ = false;
};

}  // namespace vx
