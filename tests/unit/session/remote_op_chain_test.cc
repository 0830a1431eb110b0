// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/remote_op_chain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/completer.h"
#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Step {
  std::string name;
  int millis;  // how long the operation takes
  bool raises;
};

// One remote operation: notes its start and its end in `trail`, takes its
// time on the virtual clock and may raise at the end.
Task<void> runStep(std::vector<std::string>* trail, Step step) {
  trail->push_back("start " + step.name);
  co_await delay(std::chrono::milliseconds(step.millis));
  trail->push_back("end " + step.name);
  if (step.raises) throw std::runtime_error(step.name + " refused");
}

// The step is captured by value because the chain may call the operation long after the caller's
// copy is gone. The trail is only a pointer and has to outlive every operation.
RemoteOpChain::Operation operation(std::vector<std::string>* trail, Step step) {
  return [trail, step] { return runStep(trail, step); };
}

// Each operation starts only once the one before it has ended, whatever
// their lengths, and one that raises is logged without stopping the rest.
TEST(RemoteOpChainTest, OperationsRunOneAfterTheOtherInTheOrderAdded) {
  struct Case {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {"a long one first", {{"a", 30, false}, {"b", 10, false}, {"c", 0, false}}, {}},
      {"instant ones", {{"a", 0, false}, {"b", 0, false}}, {}},
      {"a failure in the middle", {{"a", 5, false}, {"b", 20, true}, {"c", 1, false}}, {"op: b refused"}},
      {"every one fails", {{"a", 1, true}, {"b", 0, true}}, {"op: a refused", "op: b refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedVirtualScheduler sched;
    test::LogCapture logs;
    std::vector<std::string> trail;
    RemoteOpChain chain;
    std::vector<std::string> expected;
    for (const Step& step : c.steps) {
      chain.add(operation(&trail, step), "op: ");
      // Start and end of one step stand side by side, so an overlap such as "start a", "start b"
      // fails the comparison.
      expected.push_back("start " + step.name);
      expected.push_back("end " + step.name);
    }
    // Far more than any case needs; the longest takes 30 + 10 + 0 = 40 ms.
    sched->advance(std::chrono::seconds(1));
    EXPECT_THAT(trail, ElementsAreArray(expected));
    std::vector<std::string> refused;
    // Unrelated log lines are skipped. Those that remain must equal the prefix given to add()
    // followed by the exception's text.
    for (const std::string& line : logs.lines()) {
      if (line.find("refused") != std::string::npos) refused.push_back(line);
    }
    EXPECT_THAT(refused, ElementsAreArray(c.logged));
  }
}

TEST(RemoteOpChainTest, AnOperationAddedWhileAnotherRunsWaitsAndOneAddedAfterTheQueueDrainedRunsAtOnce) {
  ScopedVirtualScheduler sched;
  std::vector<std::string> trail;
  RemoteOpChain chain;
  chain.add(operation(&trail, {"a", 20, false}), "op: ");
  sched->advance(std::chrono::milliseconds(10));
  chain.add(operation(&trail, {"b", 0, false}), "op: ");
  // The clock stands at 15 ms here and a needs 20. The next 5 ms end a, and b, which takes no
  // time, starts and ends within the same advance.
  sched->advance(std::chrono::milliseconds(5));
  EXPECT_THAT(trail, ElementsAre("start a")) << "b must wait for a";
  sched->advance(std::chrono::milliseconds(5));
  EXPECT_THAT(trail, ElementsAre("start a", "end a", "start b", "end b"));

  chain.add(operation(&trail, {"c", 10, false}), "op: ");
  // Runs what is already queued without moving the clock, so c must start with no delay.
  sched->runPosted();
  EXPECT_EQ(trail.back(), "start c");
  sched->advance(std::chrono::milliseconds(10));
  EXPECT_EQ(trail.back(), "end c");
}

TEST(RemoteOpChainTest, PendingOperationsStillRunInOrderAfterTheChainIsGone) {
  ScopedVirtualScheduler sched;
  // Declared outside the block because the operations still write to it after the chain is
  // destroyed.
  std::vector<std::string> trail;
  {
    RemoteOpChain chain;
    chain.add(operation(&trail, {"a", 10, false}), "op: ");
    chain.add(operation(&trail, {"b", 10, false}), "op: ");
  }
  sched->advance(std::chrono::milliseconds(30));
  EXPECT_THAT(trail, ElementsAre("start a", "end a", "start b", "end b"));
}

}  // namespace
}  // namespace vx
