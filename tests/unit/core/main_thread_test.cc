// SPDX-License-Identifier: GPL-3.0-or-later
// The main-thread check: silent on the main thread, and stopping the program
// with the caller's name when a main-thread-only entry point (the scheduler,
// a timer, a listener) is used from another thread.
#include "base/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/observable.h"
#include "base/scheduler.h"
#include "base/timer.h"

namespace vx {
namespace {

TEST(MainThreadTest, KnowsWhichThreadIsMain) {
  EXPECT_TRUE(onMainThread());
  bool workerIsMain = true;
  std::thread([&] { workerIsMain = onMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);
  checkMainThread("the test");  // returns on the main thread
}

TEST(MainThreadDeathTest, MainThreadOnlyEntryPointsStopOnAnotherThread) {
  if (!threadChecksEnabled()) GTEST_SKIP() << "this build has no thread checks (VX_THREAD_CHECKS=OFF)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Observable observable;
  EXPECT_DEATH(std::thread([] { currentScheduler(); }).join(), "currentScheduler called off the main thread");
  EXPECT_DEATH(std::thread([&] { observable.addListener([] {}); }).join(), "addListener called off the main thread");
  Timer timer = Timer::once(std::chrono::hours(1), [] {});
  EXPECT_DEATH(std::thread([&] { timer.cancel(); }).join(), "cancel called off the main thread");
  timer.cancel();
}

}  // namespace
}  // namespace vx
