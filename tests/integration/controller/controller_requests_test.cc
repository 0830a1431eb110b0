// SPDX-License-Identifier: GPL-3.0-or-later
// Two or more devices, each a whole controller with its own configuration
// directory, on the real vexel-server: registration, requests through the
// access policy, sessions, refusals and the history they leave.
#include <gtest/gtest.h>

#include "protocol/vx_ids.h"
#include "tests/integration/controller/controller_fixture.h"

namespace vx::test {
namespace {

// Drives pairs or groups of devices through the ways a connection request can end: accepted by the
// user, admitted by permanent password, refused by policy or by the user, turned away as busy, or
// left unanswered. The client's view is its engine's phase, rights and error code; the host's is
// its request list, sessions and log. These views differ on purpose in places, so the tests check
// both sides. Waiting goes through the shared run loop, which lets both controllers progress.
TEST_F(ControllerServerTest, EachDeviceGetsItsOwnServerIssuedIdThatSurvivesARestart) {
  Device a("alpha", server), b("bravo", server);
  EXPECT_TRUE(VxIds::isValid(a->identity().vxId()));
  EXPECT_TRUE(VxIds::isValid(b->identity().vxId()));
  EXPECT_NE(a->identity().vxId(), b->identity().vxId());
  std::string first = a->identity().vxId();
  a.start();
  EXPECT_EQ(a->identity().vxId(), first);
  EXPECT_FALSE(logs.contains("signaling connect failed"));
}

TEST_F(ControllerServerTest, SessionPasswordRequestWaitsForAcceptanceConnectsEndsAndIsArchivedOnBothSides) {
  Device host("host", server), client("client", server);
  // Copied before connecting, because the host replaces its session password on admission and the
  // old value is compared and searched for in the logs below.
  const std::string password = host->incoming().sessionPassword();
  // The id is passed in its formatted form here, while other tests pass it raw; both must reach
  // the same host.
  auto engine = await(client->sessions().connectTo(VxIds::format(host->identity().vxId()), password));
  // The engine is handed back before the host has decided, so the arrival of the request has to be
  // awaited separately.
  ASSERT_TRUE(runLoopUntil([&] { return host->incoming().requests().size() == 1; }));
  EXPECT_EQ(engine->phase(), SessionPhase::waitingAcceptance);
  EXPECT_EQ(host->incoming().requests()[0].message.from.vxId, client->identity().vxId());

  // The rights given here, not any the client asked for, are what its engine must report once
  // connected.
  auto hosted = await(host->incoming().acceptIncoming(host->incoming().requests()[0].message,
                                                      {SessionRight::control, SessionRight::files}));
  ASSERT_TRUE(linkPeers(client, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::connected));
  EXPECT_EQ(engine->rights(), (std::vector<SessionRight>{SessionRight::control, SessionRight::files}));
  EXPECT_EQ(client->sessions().sessionTo(host->identity().vxId()), engine);
  EXPECT_NE(host->incoming().sessionPassword(), password) << "a session password admits one session";
  EXPECT_TRUE(host->incoming().requests().empty());

  await(engine->end("ended_by_client"));
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::ended));
  ASSERT_TRUE(
      runLoopUntil([&] { return host->sessions().history().size() == 1 && client->sessions().history().size() == 1; }));
  EXPECT_EQ(host->sessions().history()[0].remoteVxId, client->identity().vxId());
  EXPECT_EQ(host->sessions().history()[0].direction, SessionDirection::incoming);
  EXPECT_EQ(client->sessions().history()[0].remoteVxId, host->identity().vxId());
  EXPECT_EQ(client->sessions().history()[0].direction, SessionDirection::outgoing);
  // Gives a late duplicate time to show up, so that a count of one below means exactly one entry
  // and not merely the first.
  runLoopFor(100ms);
  EXPECT_EQ(host.log("ended").size(), 1u);
  EXPECT_EQ(client.log("ended").size(), 1u);
  EXPECT_EQ(host.log("accepted").at(0).detail, "control,files");
  EXPECT_FALSE(logs.contains(password));
}

TEST_F(ControllerServerTest, AStrangersWrongPasswordsLeaveTheSupporterWithThePasswordConnecting) {
  Device host("host", server), stranger("stranger", server), supporter("supporter", server);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refusalOf(stranger, host, "wrong-" + std::to_string(i)), "bad_password");
  EXPECT_EQ(host->incoming().failedAttempts(), 5);
  auto notice = host->incoming().lockNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->requesterId, stranger->identity().vxId());
  EXPECT_FALSE(notice->everybody);
  // The stranger stays refused, even with the right password.
  EXPECT_EQ(refusalOf(stranger, host, host->incoming().sessionPassword()), "locked_out");
  runLoopFor(100ms);
  auto refused = host.log("refused");
  ASSERT_EQ(refused.size(), 6u);
  EXPECT_EQ(refused.back().detail, "locked_after_failures");

  // The supporter, on another device, is asked about and connects.
  auto engine = await(
      supporter->sessions().connectTo(VxIds::format(host->identity().vxId()), host->incoming().sessionPassword()));
  ASSERT_TRUE(runLoopUntil([&] { return host->incoming().requests().size() == 1; }));
  EXPECT_EQ(host->incoming().requests()[0].message.from.vxId, supporter->identity().vxId());
  auto hosted = await(host->incoming().acceptIncoming(host->incoming().requests()[0].message, {SessionRight::control}));
  ASSERT_TRUE(linkPeers(supporter, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::connected));
  await(engine->end("ended_by_client"));
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::ended));
}

TEST_F(ControllerServerTest, PermanentPasswordStartsWithoutAsking) {
  Device host("host", server), client("client", server);
  await(host->setPermanentPassword(std::string("unattended-pass")));
  auto engine =
      await(client->sessions().connectTo(host->identity().vxId(), "unattended-pass", "session",
                                         std::vector<SessionRight>{SessionRight::control, SessionRight::record}));
  ASSERT_TRUE(linkPeers(client, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  // An empty list shows that the host's user was never asked, although the session is already
  // connected.
  EXPECT_TRUE(host->incoming().requests().empty());
  ASSERT_EQ(host->sessions().hostSessions().size(), 1u);
  EXPECT_EQ(engine->rights(), std::vector<SessionRight>{SessionRight::control}) << "record only when asked";
  EXPECT_EQ(host.log("auto_accepted").size(), 1u);
}

TEST_F(ControllerServerTest, RefusalsByPolicyAndByTheUserReachTheRequester) {
  Device host("host", server), client("client", server);

  await(host->updateSettings(host->settings().copyWith([](AppSettings& s) { s.acceptsIncoming = false; })));
  EXPECT_EQ(refusalOf(client, host, host->incoming().sessionPassword()), "incoming_disabled");

  const std::string blocked = client->identity().vxId();
  // Incoming requests are switched back on in the same update, so the refusal that follows can
  // only come from the block list.
  await(host->updateSettings(host->settings().copyWith([&](AppSettings& s) {
    s.acceptsIncoming = true;
    s.blockList = {blocked};
  })));
  EXPECT_EQ(refusalOf(client, host, host->incoming().sessionPassword()), "blocked");

  // With the block lifted, the third request passes the policy and reaches the user, who turns it
  // down.
  await(host->updateSettings(host->settings().copyWith([](AppSettings& s) { s.blockList.clear(); })));
  auto engine = await(client->sessions().connectTo(host->identity().vxId(), host->incoming().sessionPassword()));
  ASSERT_TRUE(runLoopUntil([&] { return host->incoming().requests().size() == 1; }));
  await(host->incoming().refuseIncoming(host->incoming().requests()[0]));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::failed));
  EXPECT_EQ(engine->errorCode(), "declined");
  runLoopFor(100ms);
  EXPECT_EQ(host.log("declined").size(), 1u);
  // Only the two policy refusals count here; the user's own refusal is logged as declined instead.
  EXPECT_EQ(host.log("refused").size(), 2u);
}

TEST_F(ControllerServerTest, FourthSimultaneousVisitorIsBusy) {
  Device host("host", server);
  // Lets the session password admit visitors without an acceptance step, so the loop can fill the
  // host unattended.
  await(host->updateSettings(host->settings().copyWith([](AppSettings& s) { s.autoAcceptSessionPassword = true; })));
  // Keeps the visitors alive beyond their loop pass, so their sessions still occupy the host when
  // the fourth one calls; the pointers keep each device in place as the vector grows.
  std::vector<std::unique_ptr<Device>> visitors;
  for (const char* name : {"v1", "v2", "v3"}) {
    visitors.push_back(std::make_unique<Device>(name, server));
    // Read before connecting, so each pass waits for exactly one more session: 0 to 1, 1 to 2,
    // then 2 to 3.
    std::size_t before = host->sessions().hostSessions().size();
    // The host's password is read afresh on each pass, since an admitted session uses up the
    // previous one.
    auto engine =
        await((*visitors.back())->sessions().connectTo(host->identity().vxId(), host->incoming().sessionPassword()));
    ASSERT_TRUE(runLoopUntil([&] { return host->sessions().hostSessions().size() == before + 1; })) << name;
    // Connecting is enough to take a place; the peers are never linked in this test.
    ASSERT_TRUE(waitPhase(host->sessions().hostSessions().back(), SessionPhase::connecting)) << name;
  }
  Device fourth("v4", server);
  EXPECT_EQ(refusalOf(fourth, host, host->incoming().sessionPassword()), "busy");
  // Being turned away as busy with a valid password must not count towards the lockout.
  EXPECT_EQ(host->incoming().failedAttempts(), 0);
}

TEST_F(ControllerServerTest, UnansweredRequestTimesOut) {
  Device host("host", server), client("client", server);
  auto engine = await(client->sessions().connectTo(host->identity().vxId(), host->incoming().sessionPassword()));
  ASSERT_TRUE(runLoopUntil([&] { return host->incoming().requests().size() == 1; }));
  // The service gives requests 60 s; the host's sweep answers one second
  // after the countdown reached 0.
  ASSERT_TRUE(waitPhase(engine, SessionPhase::failed, 70s));
  // The client sees timeout, while the host logs the same outcome as expired.
  EXPECT_EQ(engine->errorCode(), "timeout");
  EXPECT_TRUE(host->incoming().requests().empty());
  runLoopFor(100ms);
  EXPECT_EQ(host.log("expired").size(), 1u);
}

}  // namespace
}  // namespace vx::test
