// LoopPacer: spaces the polls of the GLib main context at least `interval`
// apart while the loop is busy. GLib prepares, polls and checks every source
// on every iteration, so one iteration costs time in proportion to the open
// sockets (two sources each); with thousands of devices, waking once per
// incoming frame spends the CPU on that bookkeeping instead of the frames.
// Waiting out the rest of the interval lets the frames that arrive meanwhile
// share one iteration. An idle loop is not delayed (the last poll is long
// past), and a poll the loop asks to be non-blocking is never delayed.
// Process-wide for the default main context; main thread only.
#pragma once

#include <glib.h>

#include <chrono>

namespace vx::server {

class LoopPacer {
 public:
  // Installs the pacing poll function on the default main context; an
  // interval of zero restores plain polling.
  static void install(std::chrono::microseconds interval);

 private:
  static gint poll(GPollFD* fds, guint nfds, gint timeoutMs);
};

}  // namespace vx::server
