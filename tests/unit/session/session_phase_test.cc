// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using std::chrono::seconds;
using test::SessionTestRig;
using S = webrtc::PeerConnectionState;

// An engine of either role brought to phase connecting against the fakes.
class PhaseRig {
 public:
  // Both branches stop just short of a connected peer connection. The host needs no reply, since
  // startAsHost already holds the incoming request. The client has to be answered first: its start
  // runs up to the wait for an answer, settle lets that happen, and the delivered AnswerMessage
  // then quotes the engine's own requestId and carries the rig's remote public key.
  PhaseRig(VirtualScheduler& sched, SessionRole role) : rig(sched, role) {
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    if (role == SessionRole::host) {
      task = engine->startAsHost(rig.incoming({SessionRight::control}), {SessionRight::control});
      rig.settle();
    } else {
      task = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", {SessionRight::control});
      rig.settle();
      rig.deliver(AnswerMessage{
          engine->requestId(), true, {SessionRight::control}, std::nullopt, rig.remoteKeys.publicKeyBase64()});
    }
  }
  SessionEngine& engine() { return *rig.engine; }
  test::FakePeerConnection& pc() { return rig.stack->pc(); }
  // Setting the state only queues work for the engine, so settle runs before returning and the
  // caller can check the phase on the next line.
  void state(S s) {
    pc().setState(s);
    rig.settle();
  }

  // Declared before task, so on destruction the coroutine goes first, while the rig and its engine
  // still exist.
  SessionTestRig rig;
  Task<void> task;
};

// Every test in this suite runs once as host and once as client; where the two roles differ, the
// test branches on GetParam().
class PhaseTableTest : public ::testing::TestWithParam<SessionRole> {
 protected:
  ScopedVirtualScheduler sched;
};

TEST_P(PhaseTableTest, ConnectedStartsTheSessionAndTimersOnlyFromConnectingOrReconnecting) {
  PhaseRig r(*sched, GetParam());
  ASSERT_EQ(r.engine().phase(), SessionPhase::connecting);
  // All three states come before the first connected state, so none of them may move the phase,
  // not even closed.
  for (S ignored : {S::newState, S::connecting, S::closed}) r.state(ignored);
  r.state(S::disconnected);  // not connected yet: nothing
  EXPECT_EQ(r.engine().phase(), SessionPhase::connecting);
  EXPECT_FALSE(r.engine().startedAt());

  r.state(S::connected);
  EXPECT_EQ(r.engine().phase(), SessionPhase::connected);
  ASSERT_TRUE(r.engine().startedAt());
  // Equal to the microsecond, because the test has not advanced virtual time since the state
  // change.
  EXPECT_EQ(r.engine().startedAt()->micros(), DateTime::now().micros());
  // Counted after connecting, so requests made during the setup do not matter and only the one
  // second step is measured.
  int before = r.pc().statsRequests;
  sched->advance(seconds(1));
  r.rig.settle();
  EXPECT_EQ(r.pc().statsRequests, before + 1) << "statistics run once a second";
}

TEST_P(PhaseTableTest, DroppingAndRecoveringWithin30SecondsKeepsStartedAt) {
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  auto started = r.engine().startedAt();
  // Five seconds pass before the drop, so a recovery that set startedAt anew would store a time 34
  // s later (5 + 29) and fail the comparison below.
  sched->advance(seconds(5));
  r.state(S::disconnected);
  EXPECT_EQ(r.engine().phase(), SessionPhase::reconnecting);
  EXPECT_EQ(r.pc().iceRestarts, GetParam() == SessionRole::client ? 1 : 0) << "only the client restarts ICE";
  // One second short of the 30 second window.
  sched->advance(seconds(29));
  r.state(S::connected);
  EXPECT_EQ(r.engine().phase(), SessionPhase::connected);
  EXPECT_EQ(r.engine().startedAt(), started);
  // Far beyond the end of the window, which had one second left. A timer still running after the
  // recovery would have ended the session here.
  sched->advance(seconds(60));
  r.rig.settle();
  EXPECT_EQ(r.engine().phase(), SessionPhase::connected) << "the window was cancelled";
}

TEST_P(PhaseTableTest, StayingDisconnectedFor30SecondsEndsWithNetworkWithoutTellingThePeer) {
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  r.state(S::disconnected);
  // The end is pinned from both sides: still reconnecting after 29 s, ended after one more.
  sched->advance(seconds(29));
  r.rig.settle();
  EXPECT_EQ(r.engine().phase(), SessionPhase::reconnecting);
  sched->advance(seconds(1));
  r.rig.settle();
  EXPECT_EQ(r.engine().phase(), SessionPhase::ended);
  EXPECT_EQ(r.engine().reason(), "network");
  EXPECT_TRUE(r.rig.sent("bye").empty());
}

// The host gives up at once on failed. The client treats it as one more reason to restart ICE and
// stays in its window.
TEST_P(PhaseTableTest, FailedEndsWithNetworkExceptForTheReconnectingClient) {
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  r.state(S::disconnected);
  r.state(S::failed);
  if (GetParam() == SessionRole::client) {
    EXPECT_EQ(r.engine().phase(), SessionPhase::reconnecting);
    // One restart came from disconnected and the second from failed. No virtual time passes
    // between the two states, so 30 s covers the window from either of them.
    EXPECT_EQ(r.pc().iceRestarts, 2);
    sched->advance(seconds(30));
    r.rig.settle();
  }
  EXPECT_EQ(r.engine().phase(), SessionPhase::ended);
  EXPECT_EQ(r.engine().reason(), "network");
  EXPECT_TRUE(r.rig.sent("bye").empty());
}

// Without an earlier connection there is nothing to reconnect to, so here the client ends at once
// too.
TEST_P(PhaseTableTest, FailedWhileConnectingEndsWithNetwork) {
  PhaseRig r(*sched, GetParam());
  r.state(S::failed);
  EXPECT_EQ(r.engine().phase(), SessionPhase::ended);
  EXPECT_EQ(r.engine().reason(), "network");
}

TEST_P(PhaseTableTest, ByeEndsWithItsReasonAndAnswersNothing) {
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  r.rig.deliver(ByeMessage{r.engine().requestId(), SessionTestRig::kLocalId, "ended_by_host"});
  EXPECT_EQ(r.engine().phase(), SessionPhase::ended);
  EXPECT_EQ(r.engine().reason(), "ended_by_host");
  EXPECT_TRUE(r.rig.sent("bye").empty());
}

// An error message leads to the phase failed with an error code, whereas a bye or a lost network
// leads to ended with a reason.
TEST_P(PhaseTableTest, AnErrorForTheSessionFailsItWithTheCode) {
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  r.rig.deliver(ErrorMessage("internal", "relay lost", 0, r.engine().requestId()));
  EXPECT_EQ(r.engine().phase(), SessionPhase::failed);
  EXPECT_EQ(r.engine().errorCode(), "internal");
  EXPECT_TRUE(r.engine().endedAt());
}

TEST_P(PhaseTableTest, EveryConnectionStateIsLogged) {
  test::LogCapture logs;
  PhaseRig r(*sched, GetParam());
  // "failed" comes last: it may end the session, after which nothing listens.
  for (S s : {S::newState, S::connecting, S::closed, S::connected, S::disconnected, S::failed}) r.state(s);
  // The prefix "pc state " keeps "connected" from matching inside the line for "disconnected".
  for (const char* name : {"new", "connecting", "connected", "disconnected", "failed", "closed"})
    EXPECT_TRUE(logs.contains(std::string("pc state ") + name)) << name;
}

TEST_P(PhaseTableTest, TheControlWatchReportsAChannelThatDidNotOpenIn3Seconds) {
  test::LogCapture logs;
  PhaseRig r(*sched, GetParam());
  r.state(S::connected);
  // Right after connecting the channel is not open, yet it is not reported as unavailable: that
  // takes the expired watch as well.
  EXPECT_FALSE(r.engine().controlUnavailable());
  sched->advance(seconds(3));
  r.rig.settle();
  EXPECT_TRUE(r.engine().controlWatchExpired());
  std::string role(toName(GetParam()));
  EXPECT_TRUE(
      logs.contains("vexel: " + role + ": control channel still not open 3 s after connection (rights=control)"));
  EXPECT_TRUE(r.engine().controlUnavailable());

  // A new move to connected restarts the watch.
  r.state(S::disconnected);
  r.state(S::connected);
  EXPECT_FALSE(r.engine().controlWatchExpired());
}

TEST_P(PhaseTableTest, TheControlWatchStaysQuietWhenTheChannelIsOpen) {
  test::LogCapture logs;
  PhaseRig r(*sched, GetParam());
  // The channel comes into being differently per role: the host has it announced by the peer,
  // while the client already holds it and only sees it open.
  if (GetParam() == SessionRole::host) {
    r.pc().announce("control");
  } else {
    r.pc().channel("control")->setState(webrtc::DataChannelState::open);
  }
  r.rig.settle();
  r.state(S::connected);
  sched->advance(seconds(3));
  r.rig.settle();
  // Expired means only that the 3 seconds have passed. With an open channel that neither logs a
  // line nor makes control unavailable.
  EXPECT_TRUE(r.engine().controlWatchExpired());
  EXPECT_FALSE(logs.contains("still not open"));
  EXPECT_FALSE(r.engine().controlUnavailable());
}

INSTANTIATE_TEST_SUITE_P(Roles, PhaseTableTest, ::testing::Values(SessionRole::host, SessionRole::client),
                         [](const auto& info) { return std::string(toName(info.param)); });

}  // namespace
}  // namespace vx
