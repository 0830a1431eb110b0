// SPDX-License-Identifier: GPL-3.0-or-later
// The main thread: the one that runs main() and the GLib main loop. Most
// classes of this program may only be used from it (their header says "Main
// thread only"); the scheduler, timers and listeners check it at their entry
// points, so that a GStreamer or libsoup callback that forgot to hop onto the
// main loop stops at once with its name instead of racing.
//
// The check is compiled in unless the build turns it off (VX_THREAD_CHECKS,
// off in Release builds); then checkMainThread() does nothing.
#pragma once

namespace vx {

// True on the process's main thread. Any thread.
bool onMainThread();

// Whether this build checks (and aborts on) use off the main thread.
bool threadChecksEnabled();

// With thread checks: writes "<where> called off the main thread" to the
// log and standard error, then aborts, when called on any other thread.
// Without: nothing. Any thread.
void checkMainThread(const char* where);

}  // namespace vx

#define VX_CHECK_MAIN_THREAD() ::vx::checkMainThread(__func__)
