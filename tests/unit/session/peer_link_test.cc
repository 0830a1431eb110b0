// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/peer_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/virtual_scheduler.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kReq = "req-1";

// The session as the link sees it: a state the test sets, the calls the
// link makes recorded in order.
class FakeLinkSession : public PeerLink::Session {
 public:
  // Tests write to this directly, and state() returns a reference to it, so the link sees a change
  // at its next look.
  SessionState session;
  // No test here sets it, so a link that asks for the connection gets null.
  std::shared_ptr<webrtc::PeerConnection> pc;
  // One entry per call, such as "failed host_offline" or "left ended_by_peer".
  std::vector<std::string> calls;

  const SessionState& state() const override { return session; }
  bool disposed() const override { return false; }
  // Derived from the phase, so a test stops the session simply by assigning a final phase.
  bool stopped() const override { return isFinal(session.phase); }
  std::shared_ptr<webrtc::PeerConnection> peerConnection() const override { return pc; }
  void signalingFailed(const std::string& code) override { calls.push_back("failed " + code); }
  void peerLeft(const std::string& reason) override { calls.push_back("left " + reason); }
};

// What went to the peer through `rig`'s signaling, in order: "sdp offer",
// "ice <candidate>".
std::vector<std::string> sentToPeer(const SessionTestRig& rig) {
  std::vector<std::string> out;
  // Other frames the rig sent, such as those of the registration, are passed over, so the expected
  // lists hold descriptions and candidates only.
  for (const Json& m : rig.sent()) {
    const std::string type = m.value("t", "");
    if (type == "sdp") out.push_back("sdp " + m["desc"]["type"].get<std::string>());
    if (type == "ice") out.push_back("ice " + m["cand"]["candidate"].get<std::string>());
  }
  return out;
}

class PeerLinkTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::host};
  std::shared_ptr<FakeLinkSession> session = std::make_shared<FakeLinkSession>();
  std::shared_ptr<PeerLink> link;

  void SetUp() override {
    rig.registerSignaling();
    session->session.role = SessionRole::host;
    session->session.phase = SessionPhase::connected;
    session->session.requestId = kReq;
    // Without a remote peer the link sends nothing, so the tests need one from the start; the test
    // of that rule takes it away again.
    session->session.remotePeer = RemotePeer{SessionTestRig::kRemoteId, "", "", "", ""};
    link = PeerLink::create(rig.signaling, session);
  }
};

// This side's candidates wait for its description, then go out in the order
// they were gathered; a new peer connection drops those of the old one.
TEST_F(PeerLinkTest, LocalCandidatesWaitForTheDescriptionAndFollowItInOrder) {
  struct Case {
    const char* label;
    std::vector<std::string> steps;  // "cand X", "desc", "new pc"
    std::vector<std::string> expected;
  };
  // In "held again after a new connection" the first "desc" goes out at once. "new pc" makes the
  // link wait again, so "cand a" is held until the second "desc" and follows it, while "cand b"
  // comes after that and goes straight out.
  const std::vector<Case> cases = {
      {"gathered before", {"cand a", "cand b", "desc"}, {"sdp offer", "ice a", "ice b"}},
      {"before and after", {"cand a", "desc", "cand b", "cand c"}, {"sdp offer", "ice a", "ice b", "ice c"}},
      {"after only", {"desc", "cand a"}, {"sdp offer", "ice a"}},
      {"a new connection starts over", {"cand a", "new pc", "cand b", "desc"}, {"sdp offer", "ice b"}},
      {"held again after a new connection",
       {"desc", "new pc", "cand a", "desc", "cand b"},
       {"sdp offer", "sdp offer", "ice a", "ice b"}},
      {"never described", {"cand a", "cand b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case has its own clock, rig and link, because sent frames pile up in a rig and a link
    // remembers whether it has sent its description. Only the session is shared, and no step
    // changes it.
    ScopedVirtualScheduler scope;
    SessionTestRig caseRig{*scope, SessionRole::host};
    caseRig.registerSignaling();
    auto caseLink = PeerLink::create(caseRig.signaling, session);
    for (const std::string& step : c.steps) {
      if (step == "desc") {
        caseLink->sendDescription(webrtc::SessionDescription{"offer", "v=0"});
      } else if (step == "new pc") {
        caseLink->newPeerConnection();
      } else {
        // Skips the five characters of "cand ", so "cand a" becomes the candidate "a".
        caseLink->sendCandidate(IceCandidate{step.substr(5), "0", 0});
      }
    }
    caseRig.settle();
    EXPECT_THAT(sentToPeer(caseRig), ElementsAreArray(c.expected));
  }
}

TEST_F(PeerLinkTest, NothingIsSentOrHeldWithoutAPeer) {
  session->session.remotePeer.reset();
  link->sendCandidate(IceCandidate{"a", "0", 0});
  // This description is lost as well: only one offer is expected at the end, the one sent once the
  // peer is back.
  link->sendDescription(webrtc::SessionDescription{"offer", "v=0"});
  session->session.remotePeer = RemotePeer{SessionTestRig::kRemoteId, "", "", "", ""};
  link->sendDescription(webrtc::SessionDescription{"offer", "v=0"});
  rig.settle();
  EXPECT_THAT(sentToPeer(rig), ElementsAre("sdp offer")) << "the candidate without a peer is not kept";
}

// Which of the service's and the peer's messages reach the session, by
// request id and phase.
TEST_F(PeerLinkTest, ErrorsAndByeReachTheSessionOnlyForItsRequestWhileItRuns) {
  struct Case {
    const char* label;
    SessionPhase phase;
    SignalingMessage message;
    std::vector<std::string> expected;
  };
  // The phase matters as much as the request ID: a bye still counts while reconnecting, but a
  // matching bye or error after a final phase is dropped. An error that names no request is not
  // taken for this one either.
  const std::vector<Case> cases = {
      {"error",
       SessionPhase::connected,
       ErrorMessage("host_offline", "", 0, std::string(kReq)),
       {"failed host_offline"}},
      {"error, other request", SessionPhase::connected, ErrorMessage("host_offline", "", 0, std::string("other")), {}},
      {"error without request", SessionPhase::connected, ErrorMessage("host_offline", "", 0, std::nullopt), {}},
      {"error once ended", SessionPhase::ended, ErrorMessage("host_offline", "", 0, std::string(kReq)), {}},
      {"bye",
       SessionPhase::reconnecting,
       ByeMessage{kReq, SessionTestRig::kLocalId, "ended_by_peer"},
       {"left ended_by_peer"}},
      {"bye, other request", SessionPhase::connected, ByeMessage{"other", SessionTestRig::kLocalId, "x"}, {}},
      {"bye once failed", SessionPhase::failed, ByeMessage{kReq, SessionTestRig::kLocalId, "x"}, {}},
  };
  link->listen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One link listens through all the cases, so the calls of the case before have to be cleared.
    session->calls.clear();
    session->session.phase = c.phase;
    rig.deliver(c.message);
    EXPECT_THAT(session->calls, ElementsAreArray(c.expected));
  }
  link->close();
  // The last case left the phase at failed, which alone would silence the bye. Going back to
  // connected makes close() the only reason that nothing arrives.
  session->session.phase = SessionPhase::connected;
  rig.deliver(ByeMessage{kReq, SessionTestRig::kLocalId, "late"});
  EXPECT_THAT(session->calls, IsEmpty()) << "a closed link listens no more";
}

TEST_F(PeerLinkTest, AnAwaitedAnswerTakesTheServicesErrorAndClosingCancelsIt) {
  session->session.role = SessionRole::client;
  link->listen();
  Completer<AnswerMessage> answer = link->expectAnswer();
  rig.deliver(ErrorMessage("rate_limited", "slow down", 42, std::string(kReq)));
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_THAT(session->calls, IsEmpty()) << "the waiting start handles it, not the session";
  Task<AnswerMessage> failed = answer.future();
  rig.settle();
  try {
    // await_resume() on the finished task throws the service's error itself, so whoever waits can
    // read the code and the retry delay from it.
    failed.await_resume();
    ADD_FAILURE() << "the wait should fail";
  } catch (const ErrorMessage& e) {
    EXPECT_EQ(e.code, "rate_limited");
    EXPECT_EQ(e.retryAfter, 42);
  }

  // A link can wait for an answer again after an earlier wait failed. This one gets no message at
  // all, so close() has to end it, and with a different exception type than a service error.
  Completer<AnswerMessage> second = link->expectAnswer();
  Task<AnswerMessage> cancelled = second.future();
  link->close();
  rig.settle();
  EXPECT_THROW(cancelled.await_resume(), CancelledError);
}

}  // namespace
}  // namespace vx
