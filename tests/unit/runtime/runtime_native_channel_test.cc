// SPDX-License-Identifier: GPL-3.0-or-later
// The app's side of a native channel over the real messenger: answers come
// back as Task results, and a missing handler or a missing messenger is a
// NoHandler answer rather than an exception or a hang.
#include "app/services/desktop/runtime_native_channel.h"

#include <gtest/gtest.h>

#include "runtime/main_loop_messenger.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using rt::MethodResult;
using rt::Value;

TEST(RuntimeNativeChannel, ReturnsTheShellsAnswerForTheNamedChannel) {
  auto messenger = std::make_shared<rt::MainLoopMessenger>();
  std::string seenMethod;
  Value seenArgs;
  messenger->setMethodHandler("com.vexel/app", [&](const std::string& method, const Value& args, rt::Reply reply) {
    seenMethod = method;
    seenArgs = args;
    reply(MethodResult::error("launch_at_login", "autostart entry write failed"));
  });
  messenger->setMethodHandler("other", [](const std::string&, const Value&, rt::Reply reply) {
    reply(MethodResult::success("wrong channel"));
  });
  RuntimeNativeChannel channel(messenger, "com.vexel/app");

  auto result = test::await(channel.invoke("setLaunchAtLogin", rt::Map{{"enabled", Value(true)}}));
  EXPECT_EQ(seenMethod, "setLaunchAtLogin");
  EXPECT_EQ(seenArgs, Value(rt::Map{{"enabled", Value(true)}}));
  EXPECT_EQ(result.kind, MethodResult::Kind::Error);
  EXPECT_EQ(result.code, "launch_at_login");
  EXPECT_EQ(result.message, "autostart entry write failed");
}

TEST(RuntimeNativeChannel, AnswersNoHandlerWithoutAHandlerOrAMessenger) {
  auto messenger = std::make_shared<rt::MainLoopMessenger>();
  RuntimeNativeChannel unhandled(messenger, "com.vexel/input");
  EXPECT_EQ(test::await(unhandled.invoke("listScreens")).kind, MethodResult::Kind::NoHandler);

  std::weak_ptr<rt::Messenger> weak = messenger;
  messenger.reset();
  RuntimeNativeChannel orphan(weak, "com.vexel/input");
  EXPECT_EQ(test::await(orphan.invoke("listScreens")).kind, MethodResult::Kind::NoHandler);
}

TEST(RuntimeNativeChannel, AnswersNoHandlerWhenTheMessengerGoesAwayDuringACall) {
  auto messenger = std::make_shared<rt::MainLoopMessenger>();
  rt::Reply held;
  messenger->setMethodHandler("chan", [&](const std::string&, const Value&, rt::Reply reply) { held = reply; });
  RuntimeNativeChannel channel(messenger, "chan");
  auto call = channel.invoke("m");
  ASSERT_TRUE(test::runLoopUntil([&] { return static_cast<bool>(held); }));
  // The shell side is torn down: handler, pending reply and messenger.
  messenger->setMethodHandler("chan", nullptr);
  held = nullptr;
  messenger.reset();
  EXPECT_EQ(test::await(call).kind, MethodResult::Kind::NoHandler);
}

}  // namespace
}  // namespace vx
