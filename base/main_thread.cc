// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/main_thread.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"

namespace vx {

bool onMainThread() {
  // Linux gives the main thread the process's ID as its thread ID; a forked
  // child's only thread is its main thread again. Cached per thread: the
  // check sits on paths every completion takes.
  thread_local const bool main = gettid() == getpid();
  return main;
}

bool threadChecksEnabled() {
#ifdef VX_THREAD_CHECKS
  return true;
#else
  return false;
#endif
}

void checkMainThread(const char* where) {
  if (!threadChecksEnabled() || onMainThread()) return;
  const std::string line = std::string(where) + " called off the main thread";
  log(LogLevel::kError, line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::abort();
}

}  // namespace vx
