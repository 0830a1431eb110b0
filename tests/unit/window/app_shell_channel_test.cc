// SPDX-License-Identifier: GPL-3.0-or-later
// The app's side of the app channel: setLaunchAtLogin sends {"enabled": b}
// as "setLaunchAtLogin"; a missing shell handler, an error and
// not-implemented answers are quiet; a failing call reaches the caller. The
// notification hook does nothing on this desktop.
#include "app/services/desktop/app_shell_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/desktop/notify_channel.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using rt::MethodResult;
using rt::Value;

// The fake is shared with the channel and records each call as a method name and its argument.
// Awaiting the first call before making the second fixes their order in the list.
TEST(AppShellChannel, SendsTheSwitchAsAMapWithEnabled) {
  auto native = std::make_shared<test::FakeNativeChannel>();
  AppShellChannel channel(native);
  test::await(channel.setLaunchAtLogin(true));
  test::await(channel.setLaunchAtLogin(false));
  ASSERT_EQ(native->calls.size(), 2u);
  EXPECT_EQ(native->calls[0].first, "setLaunchAtLogin");
  // Compares the whole map, so an additional key would fail as well as a wrong value.
  EXPECT_EQ(native->calls[0].second, Value(rt::Map{{"enabled", Value(true)}}));
  EXPECT_EQ(native->calls[1].second, Value(rt::Map{{"enabled", Value(false)}}));
}

TEST(AppShellChannel, CompletesQuietlyOnEveryAnswerTheShellCanGive) {
  const MethodResult answers[] = {MethodResult::noHandler(),
                                  MethodResult::error("launch_at_login", "autostart entry write failed"),
                                  MethodResult::notImplemented(), MethodResult::success()};
  // A new fake for each answer keeps the call count below per answer.
  for (const auto& answer : answers) {
    auto native = std::make_shared<test::FakeNativeChannel>();
    native->answers["setLaunchAtLogin"] = answer;
    AppShellChannel channel(native);
    EXPECT_NO_THROW(test::await(channel.setLaunchAtLogin(true)));
    // Shows that the quiet result comes from a call really made, and made once without a retry.
    EXPECT_EQ(native->calls.size(), 1u);
  }
}

TEST(AppShellChannel, LetsAFailingCallReachTheCaller) {
  auto native = std::make_shared<test::FakeNativeChannel>();
  native->throwOnInvoke = "channel broken";
  AppShellChannel channel(native);
  // Made outside EXPECT_THROW on purpose: the failure must be kept in the task and surface when it
  // is awaited, not be thrown by the call itself.
  auto task = channel.setLaunchAtLogin(true);
  EXPECT_THROW(test::await(task), std::runtime_error);
}

}  // namespace
}  // namespace vx
