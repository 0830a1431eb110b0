// SPDX-License-Identifier: GPL-3.0-or-later
// The rate limiter on the virtual clock: bursts, the steady rate after them,
// the wait it reports and keys that do not share a budget.
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "server/rate_limiter.h"

namespace vx::server {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RateLimiter, AllowsABurstThenOneEventPerInterval) {
  ScopedVirtualScheduler sched;
  RateLimiter limiter(20, std::chrono::minutes(1));  // one every 3 s after the burst
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(limiter.acquire("a")) << i;
  auto wait = limiter.acquire("a");
  ASSERT_TRUE(wait);
  EXPECT_EQ(*wait, seconds(3));

  sched->advance(seconds(2));
  wait = limiter.acquire("a");
  ASSERT_TRUE(wait);
  EXPECT_EQ(*wait, seconds(1));  // refused attempts do not push the time back

  sched->advance(seconds(1));
  EXPECT_FALSE(limiter.acquire("a"));
  EXPECT_TRUE(limiter.acquire("a"));

  sched->advance(seconds(60));  // a quiet minute restores the whole burst
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(limiter.acquire("a")) << i;
  EXPECT_TRUE(limiter.acquire("a"));
}

TEST(RateLimiter, KeysHaveSeparateBudgets) {
  ScopedVirtualScheduler sched;
  RateLimiter limiter(2, seconds(10));
  EXPECT_FALSE(limiter.acquire("a"));
  EXPECT_FALSE(limiter.acquire("a"));
  EXPECT_TRUE(limiter.acquire("a"));
  EXPECT_FALSE(limiter.acquire("b"));
  EXPECT_FALSE(limiter.acquire("b"));
  EXPECT_TRUE(limiter.acquire("b"));
}

TEST(RateLimiter, PruneForgetsOnlyKeysBackAtAFullBudget) {
  ScopedVirtualScheduler sched;
  RateLimiter limiter(2, seconds(10));
  limiter.acquire("old");
  sched->advance(seconds(6));
  limiter.acquire("new");
  limiter.prune();
  EXPECT_EQ(limiter.trackedKeys(), 1u);
  sched->advance(seconds(5));
  limiter.prune();
  EXPECT_EQ(limiter.trackedKeys(), 0u);
}

TEST(RateLimiter, RetryAfterIsWholeSecondsRoundedUpAndAtLeastOne) {
  const struct {
    microseconds wait;
    std::int64_t seconds;
  } cases[] = {{microseconds(0), 1}, {microseconds(1), 1},    {milliseconds(999), 1},
               {seconds(1), 1},      {milliseconds(1001), 2}, {seconds(57), 57}};
  for (const auto& c : cases) EXPECT_EQ(RateLimiter::retryAfterSeconds(c.wait), c.seconds) << c.wait.count();
}

}  // namespace
}  // namespace vx::server
