// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications of incoming requests against a notification service
// on the test's own session bus: the notification names the requester and
// offers Accept and Decline; an invoked action comes back as the answer to
// that request, once; withdrawing closes it; without a service nothing fails.
// Through the controller: a request that arrives while the window is hidden
// is notified, and the notification's Accept starts the hosted session.
#include <gtest/gtest.h>

#include "app/services/desktop/notify_channel.h"
#include "app/state/app_controller.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/fake_notification_server.h"
#include "tests/support/loop.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(NotifyChannel, WithoutANotificationServiceNothingIsShownAndNothingFails) {
  NotifyChannel notify;
  auto shown = notify.showIncoming("req-1", "Alice", "123 456 789");
  ASSERT_TRUE(test::runLoopUntil([&] { return shown.done(); }, 10s));
  EXPECT_FALSE(shown.failed());
  EXPECT_EQ(notify.shownRequest(), "");
  auto cancelled = notify.cancelIncoming();
  ASSERT_TRUE(test::runLoopUntil([&] { return cancelled.done(); }, 10s));
  EXPECT_FALSE(cancelled.failed());
}

TEST(NotifyChannel, ShowsTheRequesterWithAcceptAndDeclineAndReportsTheActionOnce) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.ready()) << "no session bus for the notification service";
  NotifyChannel notify;
  notify.setTexts({"{name} veut se connecter", "ID {id}", "Accepter", "Refuser"});
  std::vector<NotifyChannel::Reply> replies;
  Subscription sub = notify.replies().listen([&](const NotifyChannel::Reply& r) { replies.push_back(r); });

  auto shown = notify.showIncoming("req-1", "Alice", "123 456 789");
  ASSERT_TRUE(test::runLoopUntil([&] { return shown.done(); }, 10s));
  ASSERT_EQ(server.shown().size(), 1u);
  const auto& n = server.shown()[0];
  EXPECT_EQ(n.summary, "Alice veut se connecter");
  EXPECT_EQ(n.body, "ID 123 456 789");
  EXPECT_EQ(n.actions, (std::vector<std::string>{"accept", "Accepter", "decline", "Refuser"}));
  EXPECT_EQ(notify.shownRequest(), "req-1");

  server.invoke(n.id + 100, "accept");     // somebody else's notification
  server.invoke(n.id, "open-everything");  // not an action we offered
  server.invoke(n.id, "decline");
  ASSERT_TRUE(test::runLoopUntil([&] { return !replies.empty(); }, 10s));
  server.invoke(n.id, "accept");  // already answered
  test::runLoopFor(100ms);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].requestId, "req-1");
  EXPECT_EQ(replies[0].answer, NotifyChannel::Answer::decline);

  // A second one, withdrawn.
  auto again = notify.showIncoming("req-2", "Bob", "222 222 226");
  ASSERT_TRUE(test::runLoopUntil([&] { return again.done() && server.shown().size() == 2; }, 10s));
  auto cancelled = notify.cancelIncoming();
  ASSERT_TRUE(test::runLoopUntil([&] { return cancelled.done() && server.closed().size() == 1; }, 10s));
  EXPECT_EQ(server.closed()[0], server.shown()[1].id);
  EXPECT_EQ(notify.shownRequest(), "");
}

TEST(NotifyChannel, TheNotificationsAcceptStartsTheSessionOfARequestWhileTheWindowIsHidden) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.ready());
  ScopedVirtualScheduler sched;
  test::ControllerTestRig rig(*sched);
  auto c = rig.start();
  c->didChangeAppLifecycleState(AppLifecycleState::hidden);
  auto request = rig.request(c->incoming().sessionPassword());
  request.from.name = "front desk";
  rig.deliver(request);
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        rig.settle();
        return server.shown().size() == 1;
      },
      10s))
      << "no notification";
  EXPECT_EQ(server.shown()[0].summary, "front desk wants to connect");
  ASSERT_EQ(c->incoming().requests().size(), 1u);

  server.invoke(server.shown()[0].id, "accept");
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        rig.settle();
        return !c->sessions().hostSessions().empty();
      },
      10s))
      << "Accept did not start the session";
  EXPECT_TRUE(c->incoming().requests().empty());
  auto answers = rig.answersFor(request.req);
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(answers.back().value("accepted", false));
}

}  // namespace
}  // namespace vx
