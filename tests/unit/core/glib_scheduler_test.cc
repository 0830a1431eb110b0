// SPDX-License-Identifier: GPL-3.0-or-later
// The real scheduler on the GLib main loop: timers fire in order, posted work
// runs after the current callback, and work posted from another thread lands
// on the main thread.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/completer.h"
#include "base/scheduler.h"
#include "base/timer.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

TEST(GLibScheduler, TimersAndPostedWorkRunOnTheMainLoopInOrder) {
  std::string order;
  Timer late = Timer::once(milliseconds(30), [&] { order += "3"; });
  Timer early = Timer::once(milliseconds(10), [&] {
    order += "1";
    currentScheduler()->post([&] { order += "2"; });
  });
  ASSERT_TRUE(test::runLoopUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, "123");
}

TEST(GLibScheduler, DelayAndCompleterResumeOnTheLoop) {
  auto t = []() -> Task<int> {
    co_await delay(milliseconds(20));
    co_return 5;
  }();
  EXPECT_EQ(test::await(t), 5);
}

TEST(GLibScheduler, PostFromAnotherThreadRunsOnTheMainThread) {
  auto mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  bool ran = false;
  std::thread worker([&] {
    postFromAnyThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  ASSERT_TRUE(test::runLoopUntil([&] { return ran; }));
  EXPECT_EQ(ranOn, mainId);
}

TEST(GLibScheduler, WorkPostedAtAHigherPriorityOvertakesWorkPostedEarlier) {
  // What a data channel's hop does for control frames that arrive behind a
  // burst of file chunks: they run first.
  std::vector<std::string> order;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) postFromAnyThread([&] { order.push_back("file"); });
    postFromAnyThread([&] { order.push_back("control"); }, G_PRIORITY_HIGH);
  });
  worker.join();
  ASSERT_TRUE(test::runLoopUntil([&] { return order.size() == 51; }));
  EXPECT_EQ(order.front(), "control");
  EXPECT_EQ(std::count(order.begin(), order.end(), "file"), 50);
}

TEST(GLibScheduler, CancelledTimerDoesNotFire) {
  bool fired = false;
  Timer t = Timer::once(milliseconds(10), [&] { fired = true; });
  t.cancel();
  test::runLoopFor(milliseconds(40));
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace vx
