// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/completer.h"
#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

// Pins down how a coroutine Task runs: its body starts inside the call, values and exceptions
// reach whoever awaits it, and a wake-up from a Completer goes through the scheduler's posted
// queue. Tests that wait on a Completer therefore install a ScopedVirtualScheduler first and call
// runPosted after completing it.
Task<int> answer() { co_return 42; }
Task<int> failing() {
  throw std::runtime_error("boom");
  // Not reached, but it makes this function a coroutine; without it the throw would leave the call
  // itself instead of travelling in the Task.
  co_return 0;
}

TEST(Task, StartsEagerlyAndCompletesSynchronouslyWithoutSuspension) {
  std::vector<std::string> order;
  auto body = [](std::vector<std::string>& order) -> Task<void> {
    order.push_back("body");
    co_return;
  };
  auto t = body(order);
  order.push_back("after call");
  EXPECT_TRUE(t.done());
  EXPECT_EQ(order, (std::vector<std::string>{"body", "after call"}));
}

TEST(Task, ValueAndExceptionTravelThroughCoAwait) {
  ScopedVirtualScheduler sched;
  int got = 0;
  std::string error;
  auto outer = [](int& got, std::string& error) -> Task<void> {
    got = co_await answer();
    try {
      co_await failing();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  };
  auto t = outer(got, error);
  EXPECT_TRUE(t.done());
  // The inner exception was caught inside the body, so the outer task counts as a success.
  EXPECT_FALSE(t.failed());
  EXPECT_EQ(got, 42);
  EXPECT_EQ(error, "boom");
}

TEST(Task, ResumesAwaiterWhenSuspendedChildCompletesLater) {
  ScopedVirtualScheduler sched;
  Completer<int> c;
  std::vector<std::string> order;
  // State comes in as parameters because captures live in the closure, not in the coroutine frame,
  // and a body that resumes later may outlive the closure.
  auto child = [](Completer<int>& c, std::vector<std::string>& order) -> Task<int> {
    order.push_back("child waits");
    int v = co_await c;
    order.push_back("child resumed");
    co_return v * 2;
  };
  auto parent = [](auto& child, Completer<int>& c, std::vector<std::string>& order) -> Task<int> {
    int v = co_await child(c, order);
    order.push_back("parent resumed");
    co_return v + 1;
  };
  auto t = parent(child, c, order);
  EXPECT_FALSE(t.done());
  c.complete(10);
  order.push_back("completed");
  EXPECT_FALSE(t.done()) << "completion must not re-enter the completer's caller";
  // One run is enough for both levels: the child finishes and its parent resumes before this
  // returns.
  sched->runPosted();
  ASSERT_TRUE(t.done());
  EXPECT_EQ(order, (std::vector<std::string>{"child waits", "completed", "child resumed", "parent resumed"}));
}

TEST(Task, DroppedTaskKeepsRunningAndFreesItself) {
  ScopedVirtualScheduler sched;
  Completer<void> c;
  bool finished = false;
  auto body = [](Completer<void>& c, bool& finished) -> Task<void> {
    co_await c;
    finished = true;
  };
  {
    // The handle goes away while the body still waits on `c`; `c` and `finished` live outside the
    // block because the body goes on using them.
    auto t = body(c, finished);
  }
  c.complete();
  sched->runPosted();
  EXPECT_TRUE(finished);
}

TEST(Spawn, CatchesAndLogsErrorsWithPrefixButNotCancellation) {
  ScopedVirtualScheduler sched;
  test::LogCapture logs;
  spawn(
      []() -> Task<void> {
        throw std::runtime_error("disk full");
        co_return;
      }(),
      "history save failed: ");
  spawn([]() -> Task<void> {
    // Cancellation ends a spawned task silently, so it adds nothing to the expected lines.
    throw CancelledError();
    co_return;
  }());
  Completer<void> later;
  spawn(
      [](Completer<void> c) -> Task<void> {
        co_await c;
        throw std::runtime_error("late");
      }(later),
      "late failure: ");
  later.complete();
  sched->runPosted();
  EXPECT_EQ(logs.lines(), (std::vector<std::string>{"history save failed: disk full", "late failure: late"}));
}

}  // namespace
}  // namespace vx
