// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/lifetime.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/timer.h"
#include "base/virtual_scheduler.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Drives timers with a virtual clock, and checks streams, observables and lifetime tokens when
// listeners or owners go away at awkward moments. A timer test creates its ScopedVirtualScheduler
// before any Timer and then moves time with advance. Timer and Subscription handles own their
// registration: cancelling or destroying one ends its callbacks, even from inside the callback
// itself.
TEST(Timer, OneShotFiresOnceAtItsDueTimeInDueOrder) {
  ScopedVirtualScheduler sched;
  std::string order;
  // Scheduled first but due after `a`, so due time has to outrank scheduling order; `b` and `c`
  // then tie at 20 ms.
  Timer b = Timer::once(milliseconds(20), [&] { order += "b"; });
  Timer a = Timer::once(milliseconds(10), [&] { order += "a"; });
  Timer c = Timer::once(milliseconds(20), [&] { order += "c"; });
  sched->advance(milliseconds(9));
  EXPECT_EQ(order, "");
  sched->advance(milliseconds(100));
  EXPECT_EQ(order, "abc") << "equal due times keep scheduling order";
  EXPECT_FALSE(a.active());
}

TEST(Timer, DestroyedOrCancelledTimerNeverFires) {
  ScopedVirtualScheduler sched;
  int fired = 0;
  {
    Timer t = Timer::once(milliseconds(5), [&] { ++fired; });
  }
  Timer u = Timer::once(milliseconds(5), [&] { ++fired; });
  u.cancel();
  Timer moved = Timer::once(milliseconds(5), [&] { ++fired; });
  // Adding 10 instead of 1 tells the callbacks apart: the total is 10 only if just this
  // replacement ran.
  moved = Timer::once(milliseconds(50), [&] { fired += 10; });  // replaces and cancels the first
  sched->advance(seconds(1));
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST(Timer, PeriodicFiresEveryPeriodUntilCancelledFromItsOwnCallback) {
  ScopedVirtualScheduler sched;
  int ticks = 0;
  // Declared before it is assigned so that the callback can refer to `t` and cancel it.
  Timer t;
  t = Timer::periodic(seconds(1), [&] {
    if (++ticks == 3) t.cancel();
  });
  sched->advance(milliseconds(999));
  EXPECT_EQ(ticks, 0);
  // The clock reaches 10.999 s, enough for ten ticks, so stopping at 3 is due to the cancel and
  // not to time running out.
  sched->advance(seconds(10));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST(Timer, TimerDestroyedWhileFiringIsSafe) {
  ScopedVirtualScheduler sched;
  int ticks = 0;
  auto holder = std::make_unique<Timer>();
  *holder = Timer::periodic(milliseconds(10), [&] {
    ++ticks;
    holder.reset();  // destroys the timer whose callback is running
  });
  // One second has room for 100 periods of 10 ms; the reset in the first tick must prevent the
  // other 99.
  sched->advance(seconds(1));
  EXPECT_EQ(ticks, 1);
}

TEST(Stream, DeliversToListenersInOrderAndStopsAfterSubscriptionEnds) {
  Stream<int> s;
  std::vector<std::string> seen;
  Subscription a = s.listen([&](const int& v) { seen.push_back("a" + std::to_string(v)); });
  {
    Subscription b = s.listen([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
    s.emit(1);
  }
  s.emit(2);
  a.cancel();
  s.emit(3);
  // Event 1 reaches both in listening order, 2 finds only `a`, and 3 finds nobody.
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_EQ(s.listenerCount(), 0u);
}

TEST(Stream, ListenerMayCancelItselfOrOthersAndSubscribeDuringEmit) {
  Stream<int> s;
  std::vector<std::string> seen;
  // Declared ahead of the lambdas, which refer to all three, and after `s`, so they are destroyed
  // before the stream.
  Subscription self, other, added;
  self = s.listen([&](const int& v) {
    seen.push_back("self" + std::to_string(v));
    self.cancel();
    other.cancel();  // later listener in this same emit must not run
    // A listener added during an emit gets later events only: 1 gives "self1", and 2 goes to this
    // one alone.
    added = s.listen([&](const int& w) { seen.push_back("added" + std::to_string(w)); });
  });
  other = s.listen([&](const int& v) { seen.push_back("other" + std::to_string(v)); });
  s.emit(1);
  s.emit(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"self1", "added2"}));
}

TEST(Stream, OwnerDestroyedInsideListenerAndClosedStreamIgnoresEmits) {
  auto s = std::make_unique<Stream<int>>();
  int calls = 0;
  Subscription first = s->listen([&](const int&) {
    ++calls;
    // Destroys the stream inside its own emit. Unlike a cancelled listener, which is skipped at
    // once, the second listener here still gets the event.
    s.reset();
  });
  Subscription second = s->listen([&](const int&) { ++calls; });
  s->emit(1);
  EXPECT_EQ(calls, 2) << "the snapshot finishes delivering this event";
  first.cancel();  // the stream is gone: cancelling is a no-op
  Stream<int> closed;
  int n = 0;
  Subscription sub = closed.listen([&](const int&) { ++n; });
  closed.close();
  closed.emit(1);
  EXPECT_EQ(n, 0);
  // Listening on a closed stream is allowed but gives a subscription that is already inactive.
  EXPECT_FALSE(closed.listen([&](const int&) { ++n; }).active());
}

class Counter : public Observable {
 public:
  void bump() {
    // The value changes before the notification, so a listener that reads it sees the new number.
    ++value;
    notifyListeners();
  }
  int value = 0;
};

TEST(Observable, NotifiesListenersUntilRemoved) {
  Counter c;
  int seen = 0;
  auto id = c.addListener([&] { seen = c.value; });
  int raii = 0;
  {
    // observe ties removal to the handle's scope, while addListener returns an id that must be
    // given to removeListener. Each listener sees one of the two bumps.
    Subscription s = c.observe([&] { ++raii; });
    c.bump();
  }
  c.removeListener(id);
  c.bump();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(raii, 1);
  c.removeListener(999);  // unknown ids are ignored
}

TEST(Lifetime, TokensReportDeathAfterEndOrDestruction) {
  WeakToken early;
  {
    Lifetime life;
    // The token is kept outside the block, so it can be asked after its Lifetime is gone.
    early = life.token();
    EXPECT_TRUE(early.alive());
    WeakToken t = life.token();
    life.end();
    EXPECT_FALSE(t.alive());
  }
  EXPECT_FALSE(early.alive());
}

}  // namespace
}  // namespace vx
