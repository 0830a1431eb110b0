// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/transfer_pacer.h"

#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"

namespace vx {
namespace {

// Sends `chunk`-byte pieces through the pacer for as long as the test runs
// and counts what got through.
struct Sender {
  TransferPacer& pacer;
  std::size_t chunk;
  std::uint64_t sent = 0;
  bool stop = false;

  static Task<void> run(Sender* s) {
    while (!s->stop) {
      co_await s->pacer.acquire(s->chunk);
      if (s->stop) break;
      s->sent += s->chunk;
    }
  }
};

TEST(TransferPacerTest, WithoutARateNothingWaits) {
  ScopedVirtualScheduler sched;
  TransferPacer pacer;
  auto t = pacer.acquire(1 << 20);
  EXPECT_TRUE(t.done());
}

TEST(TransferPacerTest, ARateHoldsSendingToItAfterOneBurst) {
  ScopedVirtualScheduler sched;
  TransferPacer pacer;
  constexpr std::uint64_t rate = 1000000;  // 1 MB/s: a burst of 100 kB
  pacer.setRate(rate);
  Sender sender{pacer, 10000};
  auto running = Sender::run(&sender);
  sched->runPosted();
  EXPECT_EQ(sender.sent, 100000u);  // the burst, at once

  for (int second = 1; second <= 5; ++second) {
    sched->advance(std::chrono::seconds(1));
    sched->runPosted();
    const std::uint64_t allowed = 100000 + rate * second;
    EXPECT_LE(sender.sent, allowed) << "after " << second << " s";
    EXPECT_GE(sender.sent, allowed - 2 * 10000) << "after " << second << " s";
  }
  sender.stop = true;
  pacer.stop();
  sched->advance(std::chrono::seconds(1));
}

TEST(TransferPacerTest, LiftingTheRateReleasesAWaitingSender) {
  ScopedVirtualScheduler sched;
  TransferPacer pacer;
  pacer.setRate(100000);  // burst is one 65,536-byte chunk
  auto first = pacer.acquire(65536);
  ASSERT_TRUE(first.done());
  auto second = pacer.acquire(65536);
  sched->advance(std::chrono::milliseconds(50));
  EXPECT_FALSE(second.done());
  pacer.setRate(std::nullopt);
  sched->advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(second.done());
}

TEST(TransferPacerTest, RequestsLargerThanTheBurstStillGoThrough) {
  ScopedVirtualScheduler sched;
  TransferPacer pacer;
  pacer.setRate(10000);  // burst 65,536 bytes
  auto big = pacer.acquire(200000);
  EXPECT_TRUE(big.done());  // a full bucket lets it go, taking the bucket below zero
  auto next = pacer.acquire(1000);
  sched->advance(std::chrono::seconds(13));
  EXPECT_FALSE(next.done());  // 134,464 bytes of debt take about 13.5 s to repay
  sched->advance(std::chrono::seconds(2));
  EXPECT_TRUE(next.done());
}

}  // namespace
}  // namespace vx
