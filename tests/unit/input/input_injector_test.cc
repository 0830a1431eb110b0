// SPDX-License-Identifier: GPL-3.0-or-later
// InputInjector over a fake channel: the argument maps it sends, the domain
// values it builds from the answers, and every channel failure turned into
// the null, empty or all-false answer; wrongly typed answers and failed calls
// propagate.
#include "app/services/desktop/input_injector.h"

#include <gmock/gmock.h>

#include <functional>

#include "base/json_read.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using test::await;
using ::testing::ElementsAre;
using Kind = rt::MethodResult::Kind;

// These fifteen names serve two purposes: answerEverything() scripts a result for each one, and
// the tests use their number as the expected count of calls and log lines. A name added here
// therefore needs a matching operation in expectEmptyAnswers(), or the counts stop agreeing.
const char* const kMethods[] = {"listScreens", "selectScreen", "mouseMove",  "mouseButton", "wheel",
                                "key",         "keyCombo",     "releaseAll", "lockScreen",  "screenshot",
                                "cursorImage", "permissions",  "machineId",  "blockInput",  "setPrivacyScreen"};

// Gives each test a fresh fake channel and an injector that talks to it, so scripted answers and
// recorded calls do not carry over from one test to the next.
class InputInjectorTest : public ::testing::Test {
 protected:
  // Must stay declared before the injector, because members are initialized in declaration order
  // and the injector is built from this pointer. The test keeps its own share so that it can
  // script answers and read the recorded calls.
  std::shared_ptr<test::FakeNativeChannel> channel = std::make_shared<test::FakeNativeChannel>();
  InputInjector injector{channel};

  // Stores the same result under each method name, replacing an earlier answer, so one failure
  // kind can be run through the whole interface.
  void answerEverything(const rt::MethodResult& r) {
    for (const char* m : kMethods) channel->answers[m] = r;
  }
  // Runs every operation once and checks the empty answers.
  void expectEmptyAnswers() {
    // The five operations that return something come first, since their empty value can be
    // compared. Together with the ten below they make one call for each entry of kMethods.
    EXPECT_TRUE(await(injector.listScreens()).empty());
    EXPECT_EQ(await(injector.permissions()), PermissionStatus{});
    EXPECT_EQ(await(injector.machineId()), std::nullopt);
    EXPECT_EQ(await(injector.screenshot()), std::nullopt);
    EXPECT_EQ(await(injector.cursorImage(-1)), std::nullopt);
    // From here on the operations return nothing. The check is that awaiting them does not throw,
    // and the count at the end shows that they still reached the channel.
    await(injector.selectScreen(1));
    await(injector.mouseMove(0.5, 0.5));
    await(injector.mouseButton(MouseButton::left, true, 0.5, 0.5));
    await(injector.wheel(0.5, 0.5, 0, 40));
    await(injector.key(4, "a", {}, true));
    await(injector.keyCombo("lock"));
    await(injector.releaseAll());
    await(injector.lockScreen());
    await(injector.blockInput(false));
    await(injector.setPrivacyScreen(false));
    // Fifteen operations must leave exactly fifteen recorded calls, so a failed answer causes
    // neither a retry nor a skipped call. The count is cumulative: running this helper twice in
    // one test would record thirty and fail.
    EXPECT_EQ(channel->calls.size(), std::size(kMethods));
  }
};

TEST_F(InputInjectorTest, WithoutTheNativeSideEveryOperationAnswersEmpty) {
  answerEverything(rt::MethodResult::noHandler());
  // The capture has to exist before the operations run, since it is what the check for silence
  // reads afterwards.
  test::LogCapture log;
  expectEmptyAnswers();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(InputInjectorTest, NotImplementedMethodsAnswerEmpty) {
  answerEverything(rt::MethodResult::notImplemented());
  test::LogCapture log;
  expectEmptyAnswers();
  // A method the platform does not implement is an expected condition, so it is as silent as
  // having no handler at all; only an error answer leaves a log line.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(InputInjectorTest, AnErrorAnswerIsLoggedAndAnswersEmpty) {
  answerEverything(rt::MethodResult::error("x11", "no display"));
  test::LogCapture log;
  expectEmptyAnswers();
  // The line carries the method name, then the error's code and its message: "x11" and "no
  // display" end up as "x11 no display". One operation with a result and one without are checked
  // by text.
  EXPECT_TRUE(log.contains("input channel screenshot failed: x11 no display"));
  EXPECT_TRUE(log.contains("input channel mouseMove failed: x11 no display"));
  // One line for each failed call, fifteen in all, so no method swallows its error and none
  // reports it twice.
  EXPECT_EQ(log.lines().size(), std::size(kMethods));
}

// One row of the table below: an operation to run, then the method name and the arguments it must
// put on the channel.
struct SentCase {
  const char* what;
  // Operations that return a value are wrapped in a small coroutine that awaits and drops it, so
  // that all rows share one signature. The lambdas capture nothing; the coroutine only refers to
  // the injector, which outlives the await.
  std::function<Task<void>(InputInjector&)> op;
  const char* method;
  rt::Value args;
};

TEST_F(InputInjectorTest, OperationsSendTheArgumentMapsTheShellReads) {
  // Calls without arguments expect a default-constructed value, not an empty map. Coordinates and
  // wheel steps are expected as doubles, so a wheel step of -3 is sent as -3.0. A missing key text
  // is sent as an explicit null under "text", and an empty modifier set as an empty list, so the
  // keys of the map stay the same.
  const SentCase cases[] = {
      {"listScreens", [](InputInjector& i) -> Task<void> { co_await i.listScreens(); }, "listScreens", {}},
      {"selectScreen", [](InputInjector& i) { return i.selectScreen(2); }, "selectScreen", rt::Map{{"index", 2}}},
      {"mouseMove", [](InputInjector& i) { return i.mouseMove(0.25, 1.0); }, "mouseMove",
       rt::Map{{"x", 0.25}, {"y", 1.0}}},
      {"mouseButton", [](InputInjector& i) { return i.mouseButton(MouseButton::middle, true, 0.5, 0.75); },
       "mouseButton", rt::Map{{"x", 0.5}, {"y", 0.75}, {"button", "middle"}, {"down", true}}},
      {"right button up", [](InputInjector& i) { return i.mouseButton(MouseButton::right, false, 0, 0); },
       "mouseButton", rt::Map{{"x", 0.0}, {"y", 0.0}, {"button", "right"}, {"down", false}}},
      {"wheel", [](InputInjector& i) { return i.wheel(0.5, 0.5, -3, 120); }, "wheel",
       rt::Map{{"x", 0.5}, {"y", 0.5}, {"dx", -3.0}, {"dy", 120.0}}},
      {"key", [](InputInjector& i) { return i.key(0x04, "a", {"shift", "alt"}, true); }, "key",
       rt::Map{{"code", 4}, {"text", "a"}, {"mods", rt::List{"shift", "alt"}}, {"down", true}}},
      {"key with a null text", [](InputInjector& i) { return i.key(0xE1, std::nullopt, {}, false); }, "key",
       rt::Map{{"code", 0xE1}, {"text", rt::Value()}, {"mods", rt::List{}}, {"down", false}}},
      {"keyCombo", [](InputInjector& i) { return i.keyCombo("ctrl_alt_del"); }, "keyCombo",
       rt::Map{{"name", "ctrl_alt_del"}}},
      {"releaseAll", [](InputInjector& i) { return i.releaseAll(); }, "releaseAll", {}},
      {"lockScreen", [](InputInjector& i) { return i.lockScreen(); }, "lockScreen", {}},
      {"screenshot", [](InputInjector& i) -> Task<void> { co_await i.screenshot(); }, "screenshot", {}},
      {"cursorImage", [](InputInjector& i) -> Task<void> { co_await i.cursorImage(77); }, "cursorImage",
       rt::Map{{"since", 77}}},
      {"permissions", [](InputInjector& i) -> Task<void> { co_await i.permissions(); }, "permissions", {}},
      {"machineId", [](InputInjector& i) -> Task<void> { co_await i.machineId(); }, "machineId", {}},
      {"blockInput", [](InputInjector& i) { return i.blockInput(true); }, "blockInput", rt::Map{{"on", true}}},
      {"setPrivacyScreen", [](InputInjector& i) { return i.setPrivacyScreen(false); }, "setPrivacyScreen",
       rt::Map{{"on", false}}},
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one channel, so the record is emptied first; otherwise the second row would
    // already see two calls.
    channel->calls.clear();
    await(c.op(injector));
    // An assertion rather than an expectation, because the next lines index the first call and
    // must not run on an empty record.
    ASSERT_EQ(channel->calls.size(), 1u);
    EXPECT_EQ(channel->calls[0].first, c.method);
    EXPECT_EQ(channel->calls[0].second, c.args);
  }
}

TEST_F(InputInjectorTest, ScreensAreBuiltFromTheAnsweredMaps) {
  // The second map gives its index as the double 1.0, which must be read as the integer 1. The
  // third has no keys at all and must still yield an entry, so the list keeps its length of three.
  channel->answers["listScreens"] = rt::MethodResult::success(rt::List{
      rt::Map{{"index", 0}, {"name", "Ecran 1"}, {"width", 960}, {"height", 1080}, {"primary", true}},
      rt::Map{{"index", 1.0}, {"name", "Ecran 2"}, {"width", 960}, {"height", 1080}, {"primary", false}},
      rt::Map{},
  });
  std::vector<ScreenInfo> screens = await(injector.listScreens());
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0], (ScreenInfo{0, "Ecran 1", 960, 1080, true, std::nullopt}));
  EXPECT_EQ(screens[1], (ScreenInfo{1, "Ecran 2", 960, 1080, false, std::nullopt}));
  // Missing keys fall back to the defaults of the struct instead of failing the decode.
  EXPECT_EQ(screens[2], ScreenInfo{});
}

TEST_F(InputInjectorTest, AnswersBecomeDomainValues) {
  rt::Map cursor{
      {"serial", 9}, {"w", 16}, {"h", 16}, {"hx", 1}, {"hy", 2}, {"sw", 1920}, {"png", rt::Bytes{0x89, 'P'}}};
  channel->answers["cursorImage"] = rt::MethodResult::success(cursor);
  channel->answers["screenshot"] = rt::MethodResult::success(rt::Bytes{0x89, 'P', 'N', 'G'});
  channel->answers["machineId"] = rt::MethodResult::success("0123abcd");
  // The cursor map comes back exactly as answered, including the image bytes; it is not converted
  // to a struct.
  EXPECT_EQ(await(injector.cursorImage(-1)), cursor);
  EXPECT_EQ(await(injector.screenshot()), (rt::Bytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(await(injector.machineId()), "0123abcd");
}

struct PermissionCase {
  const char* what;
  rt::Map answer;
  PermissionStatus expect;
};

TEST_F(InputInjectorTest, PermissionsAfterAnAnswerAreQueried) {
  // The expected values are the screen capture flag, the accessibility flag, and a flag that is
  // true after any successful answer, even an empty map. The "overlay" and "notifications" entries
  // do not change the outcome.
  const PermissionCase cases[] = {
      {"all granted", {{"screenCapture", true}, {"accessibility", true}, {"overlay", true}}, {true, true, true}},
      {"overlay does not count",
       {{"screenCapture", true}, {"accessibility", true}, {"overlay", false}},
       {true, true, true}},
      {"no X connection",
       {{"screenCapture", false}, {"accessibility", false}, {"overlay", true}},
       {false, false, true}},
      {"absent and null are false", {{"screenCapture", rt::Value()}, {"notifications", true}}, {false, false, true}},
      {"empty map", {}, {false, false, true}},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.what);
    channel->answers["permissions"] = rt::MethodResult::success(c.answer);
    EXPECT_EQ(await(injector.permissions()), c.expect);
  }
}

// Pairs a successful answer of the wrong type with the operation that has to decode it.
struct WrongCase {
  const char* method;
  rt::Value answer;
  std::function<Task<void>(InputInjector&)> op;
};

TEST_F(InputInjectorTest, AWronglyTypedAnswerFailsTheCall) {
  auto perms = [](InputInjector& i) -> Task<void> { co_await i.permissions(); };
  auto screens = [](InputInjector& i) -> Task<void> { co_await i.listScreens(); };
  // No value is coerced: the number 1 is not accepted as a boolean. "overlay" and "notifications"
  // are type-checked although their values do not affect the status. In a screen list one bad
  // element fails the whole call, even after a good first entry.
  const WrongCase cases[] = {
      {"permissions", rt::Map{{"screenCapture", "yes"}}, perms},
      {"permissions", rt::Map{{"accessibility", 1}}, perms},
      {"permissions", rt::Map{{"overlay", 1}}, perms},
      {"permissions", rt::Map{{"notifications", "on"}}, perms},
      {"permissions", rt::List{}, perms},
      {"listScreens", "Ecran 1", screens},
      {"listScreens", rt::List{rt::Map{{"index", 0}}, "Ecran 2"}, screens},
      {"listScreens", rt::List{rt::Map{{"width", "wide"}}}, screens},
      {"screenshot", "png", [](InputInjector& i) -> Task<void> { co_await i.screenshot(); }},
      {"cursorImage", rt::List{}, [](InputInjector& i) -> Task<void> { co_await i.cursorImage(0); }},
      {"machineId", 42, [](InputInjector& i) -> Task<void> { co_await i.machineId(); }},
  };
  for (const WrongCase& c : cases) {
    SCOPED_TRACE(c.method);
    // The answer is a success, so the exception can only come from decoding it, not from the
    // handling of channel errors.
    channel->answers[c.method] = rt::MethodResult::success(c.answer);
    EXPECT_THROW(await(c.op(injector)), JsonDecodeError);
  }
}

TEST_F(InputInjectorTest, AFailedCallPropagates) {
  // Makes the call itself throw, unlike an error result, which is logged and answered as empty.
  // The exception must reach the caller from an operation without a result and from one with a
  // result.
  channel->throwOnInvoke = "messenger gone";
  EXPECT_THROW(await(injector.mouseMove(0, 0)), std::runtime_error);
  EXPECT_THROW(await(injector.permissions()), std::runtime_error);
}

TEST_F(InputInjectorTest, WithoutAChannelEverythingIsEmpty) {
  // A null channel is a supported state: queries give their empty values and an operation without
  // a result simply completes.
  InputInjector none(nullptr);
  EXPECT_TRUE(await(none.listScreens()).empty());
  EXPECT_EQ(await(none.permissions()), PermissionStatus{});
  EXPECT_EQ(await(none.machineId()), std::nullopt);
  await(none.releaseAll());
}

}  // namespace
}  // namespace vx
