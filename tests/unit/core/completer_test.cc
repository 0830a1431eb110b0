// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/completer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/virtual_scheduler.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Completer, SecondCompletionIsIgnoredAndFirstResultStands) {
  ScopedVirtualScheduler sched;
  Completer<std::string> c;
  EXPECT_TRUE(c.complete("first"));
  EXPECT_FALSE(c.complete("second"));
  EXPECT_FALSE(c.fail(std::runtime_error("late error")));
  std::string got;
  auto tFn = [](Completer<std::string>& c, std::string& got) -> Task<void> { got = co_await c; };
  auto t = tFn(c, got);
  // The result is already there when the coroutine awaits it, so it runs to its end without
  // suspending and no runPosted() is needed.
  EXPECT_TRUE(t.done());
  EXPECT_EQ(got, "first");
}

TEST(Completer, ManyWaitersAllResumeInOrder) {
  ScopedVirtualScheduler sched;
  Completer<int> c;
  std::string order;
  auto waiter = [](Completer<int>& c, std::string& order, char name) -> Task<void> {
    int v = co_await c;
    order += name;
    order += std::to_string(v);
  };
  auto a = waiter(c, order, 'a');
  auto b = waiter(c, order, 'b');
  c.complete(7);
  // complete() only queues the two waiters; they run here, in the order in which they began to
  // wait.
  sched->runPosted();
  EXPECT_EQ(order, "a7b7");
}

TEST(Completer, TimeLimitRaisesTimeoutOnceAndLateResultIsDropped) {
  ScopedVirtualScheduler sched;
  Completer<int> c;
  int timeouts = 0, values = 0;
  auto tFn = [](Completer<int>& c, int& timeouts, int& values) -> Task<void> {
    try {
      co_await c.future(seconds(15));
      ++values;
    } catch (const TimeoutError&) {
      ++timeouts;
    }
  };
  auto t = tFn(c, timeouts, values);
  // 14999 ms is one short of the 15 s limit, so the next single millisecond must raise the
  // timeout, exactly at the limit.
  sched->advance(milliseconds(14999));
  EXPECT_EQ(timeouts, 0);
  sched->advance(milliseconds(1));
  EXPECT_EQ(timeouts, 1);
  c.complete(3);  // too late: nobody is resumed twice
  sched->advance(seconds(30));
  EXPECT_EQ(timeouts, 1);
  EXPECT_EQ(values, 0);
  EXPECT_TRUE(t.done());
}

TEST(Completer, ResultBeforeLimitCancelsTheTimer) {
  ScopedVirtualScheduler sched;
  Completer<int> c;
  std::optional<int> got;
  auto tFn = [](Completer<int>& c, std::optional<int>& got) -> Task<void> { got = co_await c.future(seconds(15)); };
  auto t = tFn(c, got);
  sched->advance(seconds(1));
  c.complete(5);
  sched->runPosted();
  EXPECT_EQ(got, 5);
  EXPECT_EQ(sched->pendingTimers(), 0u) << "the time-limit timer must be gone";
}

TEST(Completer, ErrorReachesWaitersThroughTimeLimitedFuture) {
  ScopedVirtualScheduler sched;
  Completer<int> c;
  std::string error;
  auto tFn = [](Completer<int>& c, std::string& error) -> Task<void> {
    try {
      co_await c.future(seconds(5));
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  };
  auto t = tFn(c, error);
  c.fail(std::runtime_error("refused"));
  sched->runPosted();
  EXPECT_EQ(error, "refused");
}

TEST(Completer, AbandonedCompleterWakesWaitersWithBrokenPromise) {
  ScopedVirtualScheduler sched;
  auto owner = std::make_unique<Completer<int>>();
  bool broken = false;
  // The waiter holds only the future's task and no reference to the completer, so owner.reset()
  // can destroy the completer while the wait is still on.
  auto tFn = [](bool& broken, Task<int> f) -> Task<void> {
    try {
      co_await std::move(f);
    } catch (const BrokenPromise&) {
      broken = true;
    }
  };
  auto t = tFn(broken, owner->future());
  owner.reset();
  EXPECT_FALSE(broken) << "waiters are woken through the scheduler";
  sched->runPosted();
  EXPECT_TRUE(broken);
}

TEST(Delay, ResolvesAfterTheDurationOnTheVirtualClock) {
  ScopedVirtualScheduler sched;
  bool done = false;
  auto tFn = [](bool& done) -> Task<void> {
    co_await delay(milliseconds(250));
    done = true;
  };
  auto t = tFn(done);
  sched->advance(milliseconds(249));
  EXPECT_FALSE(done);
  sched->advance(milliseconds(1));
  EXPECT_TRUE(done);
}

TEST(WithTimeout, PassesResultOrRaisesTimeout) {
  ScopedVirtualScheduler sched;
  auto slow = [](Duration d) -> Task<int> {
    co_await delay(d);
    co_return 9;
  };
  std::optional<int> fast;
  bool timedOut = false;
  auto aFn = [](auto& slow, std::optional<int>& fast) -> Task<void> {
    fast = co_await withTimeout(slow(milliseconds(10)), seconds(1));
  };
  auto a = aFn(slow, fast);
  auto bFn = [](auto& slow, bool& timedOut) -> Task<void> {
    try {
      co_await withTimeout(slow(seconds(20)), seconds(15));
    } catch (const TimeoutError&) {
      timedOut = true;
    }
  };
  auto b = bFn(slow, timedOut);
  // At 15 s the fast task has long since returned 9, after 10 ms, and the slow one, which needs 20
  // s, has just hit its limit.
  sched->advance(seconds(15));
  EXPECT_EQ(fast, 9);
  EXPECT_TRUE(timedOut);
  // This takes the clock to 25 s, past the 20 s at which the timed-out task still finishes on its
  // own.
  sched->advance(seconds(10));  // the slow task ends later without harm
}

// An object disposed while one of its coroutines waits: the coroutine keeps
// the object alive through shared_from_this and sees the disposed flag.
class Worker : public std::enable_shared_from_this<Worker> {
 public:
  Task<void> run(std::string* out) {
    // self sits in the coroutine frame, so the object lives until the coroutine ends, even when
    // each outside owner has let go.
    auto self = shared_from_this();
    try {
      co_await pending_.future();
      *out = disposed_ ? "resumed after dispose" : "resumed";
    } catch (const CancelledError&) {
      *out = disposed_ ? "cancelled by dispose" : "cancelled";
    }
  }
  void dispose() {
    // The flag is set before the failure is raised, so the coroutine finds it true whenever it
    // resumes.
    disposed_ = true;
    pending_.fail(CancelledError());
  }

 private:
  Completer<void> pending_;
  bool disposed_ = false;
};

TEST(Lifetime, ObjectDisposedWhileCoroutineSuspendedIsKeptAliveAndCancelled) {
  ScopedVirtualScheduler sched;
  std::string result;
  std::weak_ptr<Worker> weak;
  {
    auto w = std::make_shared<Worker>();
    weak = w;
    // run() starts at once and is suspended on pending_ when spawn() returns, so dispose() has a
    // waiter to cancel. After the block the frame holds the last strong reference.
    spawn(w->run(&result));
    w->dispose();
  }
  EXPECT_FALSE(weak.expired()) << "the suspended coroutine holds the object";
  sched->runPosted();
  EXPECT_EQ(result, "cancelled by dispose");
  EXPECT_TRUE(weak.expired()) << "the coroutine released the object at its end";
}

}  // namespace
}  // namespace vx
