/*
 * Puts a sleep in front of g_poll so that a blocking poll starts no sooner than the interval after
 * the previous one ended.
 */
#include "server/loop_pacer.h"

#include <algorithm>

namespace vx::server {

namespace {
gint64 intervalMicros = 0;
gint64 lastPollEnd = 0;
}  // namespace

void LoopPacer::install(std::chrono::microseconds interval) {
  intervalMicros = std::max<gint64>(0, interval.count());
  g_main_context_set_poll_func(g_main_context_default(), intervalMicros > 0 ? &LoopPacer::poll : g_poll);
}

gint LoopPacer::poll(GPollFD* fds, guint nfds, gint timeoutMs) {
  if (timeoutMs != 0) {
    // With an interval of 5000 and a poll that ended 2000 ago, wait is 3000; a 2 ms timeout caps
    // the sleep at 2000 and leaves 0 for g_poll.
    const gint64 wait = lastPollEnd + intervalMicros - g_get_monotonic_time();
    if (wait > 0) {
      const gint64 sleep = timeoutMs < 0 ? wait : std::min<gint64>(wait, gint64{timeoutMs} * 1000);
      g_usleep(static_cast<gulong>(sleep));
      if (timeoutMs > 0) timeoutMs = static_cast<gint>(std::max<gint64>(0, timeoutMs - sleep / 1000));
    }
  }
  const gint ready = g_poll(fds, nfds, timeoutMs);
  lastPollEnd = g_get_monotonic_time();
  return ready;
}

}  // namespace vx::server
