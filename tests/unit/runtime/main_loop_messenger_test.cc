// SPDX-License-Identifier: GPL-3.0-or-later
// The messenger between the app and the shell: calls and replies are
// delivered later on the main loop, in order, as copies; a channel without a
// handler answers NoHandler; every answer kind travels unchanged.
#include "runtime/main_loop_messenger.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/loop.h"

namespace vx::rt {
namespace {

using test::runLoopFor;
using test::runLoopUntil;

// Each test installs handlers, sends calls with invokeMethod and then runs the main loop until a
// condition holds, because nothing is delivered before the loop turns. Answer records what came
// back: the latest result and how many times the callback ran, so a missing reply and a doubled
// one can both be told apart from a single one. Handlers and callbacks write to locals of the test
// by reference, so those locals have to outlive the loop runs that may still call them.
struct Answer {
  std::optional<MethodResult> result;
  int count = 0;
  Reply reply() {
    // The callback keeps a pointer to this object, so an Answer must not be moved or destroyed
    // while a reply may still arrive.
    return [this](MethodResult r) {
      result = std::move(r);
      ++count;
    };
  }
};

TEST(MainLoopMessenger, DeliversACallLaterOnTheLoopAndItsReplyLaterStill) {
  MainLoopMessenger messenger;
  int handled = 0;
  bool replyReturned = false;
  Answer answer;
  messenger.setMethodHandler("chan", [&](const std::string& method, const Value& args, Reply reply) {
    ++handled;
    EXPECT_EQ(method, "ping");
    EXPECT_EQ(args, Value(7));
    reply(MethodResult::success("pong"));
    // The caller has not been answered from inside reply().
    EXPECT_FALSE(answer.result.has_value());
    // Set only after reply() has returned. Seeing it true once the answer is there shows that the
    // answer did not cut in before the handler went on.
    replyReturned = true;
  });

  messenger.invokeMethod("chan", "ping", Value(7), answer.reply());
  // The loop has not run yet, so any call counted here would have been made synchronously.
  EXPECT_EQ(handled, 0) << "the handler ran inside invokeMethod";

  ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
  EXPECT_TRUE(replyReturned);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.result->kind, MethodResult::Kind::Success);
  EXPECT_EQ(answer.result->value, Value("pong"));
}

TEST(MainLoopMessenger, KeepsTheOrderOfCallsAndRepliesAcrossChannels) {
  MainLoopMessenger messenger;
  std::vector<std::string> handled;
  std::vector<std::int64_t> replies;
  auto handler = [&](const std::string& channel) {
    // The channel name is captured by copy because this lambda outlives the parameter it comes
    // from; the vectors are captured by reference.
    return [&, channel](const std::string&, const Value& args, Reply reply) {
      handled.push_back(channel + ":" + std::to_string(*args.asInt()));
      reply(MethodResult::success(args));
    };
  };
  messenger.setMethodHandler("a", handler("a"));
  messenger.setMethodHandler("b", handler("b"));

  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    // Calls 0, 3, 6 go to "b" and 1, 2, 4, 5 to "a". With the channels interleaved like this, a
    // separate queue for each channel would show up as a wrong order.
    std::string channel = i % 3 == 0 ? "b" : "a";
    expected.push_back(channel + ":" + std::to_string(i));
    messenger.invokeMethod(channel, "n", Value(i), [&](MethodResult r) { replies.push_back(*r.value.asInt()); });
  }
  ASSERT_TRUE(runLoopUntil([&] { return replies.size() == 40; }));
  EXPECT_EQ(handled, expected);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(replies[i], i);
}

TEST(MainLoopMessenger, AChannelWithoutHandlerAnswersNoHandler) {
  MainLoopMessenger messenger;
  Answer never;
  messenger.invokeMethod("nobody", "x", Value(), never.reply());
  ASSERT_TRUE(runLoopUntil([&] { return never.result.has_value(); }));
  EXPECT_EQ(never.result->kind, MethodResult::Kind::NoHandler);

  // A handler that was removed again leaves the channel without one.
  messenger.setMethodHandler("gone",
                             [](const std::string&, const Value&, Reply reply) { reply(MethodResult::success()); });
  // Setting a null handler removes the one installed above, so its success answer must not be
  // seen.
  messenger.setMethodHandler("gone", nullptr);
  Answer removed;
  messenger.invokeMethod("gone", "x", Value(), removed.reply());
  ASSERT_TRUE(runLoopUntil([&] { return removed.result.has_value(); }));
  EXPECT_EQ(removed.result->kind, MethodResult::Kind::NoHandler);
}

TEST(MainLoopMessenger, DeliversToTheHandlerInstalledWhenTheCallArrives) {
  MainLoopMessenger messenger;
  Answer answer;
  // The call is queued while "late" has no handler. It can succeed only if the handler is looked
  // up at delivery and not when the call is made.
  messenger.invokeMethod("late", "x", Value(), answer.reply());
  messenger.setMethodHandler("late",
                             [](const std::string&, const Value&, Reply reply) { reply(MethodResult::success(true)); });
  ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
  EXPECT_EQ(answer.result->value, Value(true));
}

TEST(MainLoopMessenger, CopiesArgumentsSoLaterChangesOfTheCallerDoNotReachTheHandler) {
  MainLoopMessenger messenger;
  std::optional<Value> seen;
  messenger.setMethodHandler("chan", [&](const std::string&, const Value& args, Reply reply) {
    seen = args;
    reply(MethodResult::success(args));
  });
  // The value nests a list and a byte array inside a map, so the check reaches below the top
  // level.
  Map nested{{"list", List{Value(1), Value("two"), Value(Bytes{3, 4})}}, {"flag", Value(true)}};
  Value args(nested);
  // Kept aside for the comparison, since args itself is overwritten before the loop runs.
  const Value original = args;
  Answer answer;
  messenger.invokeMethod("chan", "m", args, answer.reply());
  // Change and then destroy the caller's value before delivery.
  args = Value(Map{{"list", List{}}});
  nested.clear();
  ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, original);
  EXPECT_EQ(answer.result->value, original);
}

TEST(MainLoopMessenger, CarriesEveryAnswerKindUnchanged) {
  // The rows with fewer arguments matter too: their unset value, message and details must arrive
  // just as they were built.
  const MethodResult cases[] = {
      MethodResult::success(Value(Map{{"k", Value(1.5)}})),
      MethodResult::success(),
      MethodResult::error("bad_thing", "it went wrong", Value(List{Value("d")})),
      MethodResult::error("code_only"),
      MethodResult::notImplemented(),
  };
  for (const auto& expected : cases) {
    // A fresh messenger for each row, so no handler or queued work carries over from the row
    // before.
    MainLoopMessenger messenger;
    messenger.setMethodHandler("chan", [&](const std::string&, const Value&, Reply reply) { reply(expected); });
    Answer answer;
    messenger.invokeMethod("chan", "m", Value(), answer.reply());
    ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
    EXPECT_EQ(answer.result->kind, expected.kind);
    EXPECT_EQ(answer.result->value, expected.value);
    EXPECT_EQ(answer.result->code, expected.code);
    EXPECT_EQ(answer.result->message, expected.message);
    EXPECT_EQ(answer.result->details, expected.details);
  }
}

TEST(MainLoopMessenger, AnswersLaterRepliesAndIgnoresASecondReply) {
  MainLoopMessenger messenger;
  Reply kept;
  // The handler returns without answering and leaves the reply in kept, which must stay usable
  // afterwards.
  messenger.setMethodHandler("slow", [&](const std::string&, const Value&, Reply reply) { kept = reply; });
  Answer answer;
  messenger.invokeMethod("slow", "m", Value(), answer.reply());
  ASSERT_TRUE(runLoopUntil([&] { return static_cast<bool>(kept); }));
  // Gives a wrongly sent default answer time to arrive before its absence is checked.
  runLoopFor(std::chrono::milliseconds(20));
  EXPECT_FALSE(answer.result.has_value());

  kept(MethodResult::success(1));
  kept(MethodResult::success(2));
  ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
  // runLoopUntil stops at the first answer, so the loop runs on for a moment to let a second one
  // show itself in the count.
  runLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.result->value, Value(1));
}

TEST(MainLoopMessenger, TurnsAThrowingHandlerIntoAnErrorAnswer) {
  MainLoopMessenger messenger;
  // The handler never calls its reply. The caller still has to get an answer, with the exception's
  // text as the message, and the exception must not escape through the loop.
  messenger.setMethodHandler("chan", [](const std::string&, const Value&, Reply) { throw std::runtime_error("boom"); });
  Answer answer;
  messenger.invokeMethod("chan", "m", Value(), answer.reply());
  ASSERT_TRUE(runLoopUntil([&] { return answer.result.has_value(); }));
  EXPECT_EQ(answer.result->kind, MethodResult::Kind::Error);
  EXPECT_EQ(answer.result->message, "boom");
}

TEST(MainLoopMessenger, NeverRunsAHandlerInsideAnotherHandler) {
  MainLoopMessenger messenger;
  int depth = 0;
  int maxDepth = 0;
  int calls = 0;
  messenger.setMethodHandler("chan", [&](const std::string&, const Value& args, Reply reply) {
    ++depth;
    ++calls;
    maxDepth = std::max(maxDepth, depth);
    // Arguments 0, 1 and 2 each send a further call and 3 does not, which makes four calls. Each
    // is sent while the handler is still running, so direct delivery would raise the depth to 4
    // instead of 1.
    if (*args.asInt() < 3) messenger.invokeMethod("chan", "again", Value(*args.asInt() + 1), [](MethodResult) {});
    reply(MethodResult::success());
    --depth;
  });
  messenger.invokeMethod("chan", "first", Value(0), [](MethodResult) {});
  ASSERT_TRUE(runLoopUntil([&] { return calls == 4; }));
  EXPECT_EQ(maxDepth, 1);
}

TEST(MainLoopMessenger, DropsQueuedWorkWhenDestroyed) {
  int handled = 0;
  Answer answer;
  {
    MainLoopMessenger messenger;
    messenger.setMethodHandler("chan", [&](const std::string&, const Value&, Reply reply) {
      ++handled;
      reply(MethodResult::success());
    });
    messenger.invokeMethod("chan", "m", Value(), answer.reply());
  }
  // The messenger was destroyed before the loop had a chance to run. Running it now would expose a
  // callback left behind that still refers to the messenger.
  runLoopFor(std::chrono::milliseconds(30));
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(answer.result.has_value());
}

}  // namespace
}  // namespace vx::rt
