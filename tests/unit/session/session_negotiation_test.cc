// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;

// A client whose request the host accepted: phase connecting, offer sent.
class NegotiationTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::client};

  void SetUp() override {
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    task = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", {SessionRight::control});
    rig.settle();
    rig.deliver(AnswerMessage{
        engine->requestId(), true, {SessionRight::control}, std::nullopt, rig.remoteKeys.publicKeyBase64()});
    ASSERT_EQ(engine->phase(), SessionPhase::connecting);
  }

  test::FakePeerConnection& pc() { return rig.stack->pc(); }
  // Declared after the rig, so it is destroyed first, while the engine and the fakes it ran
  // against still exist.
  Task<void> task;
};

TEST_F(NegotiationTest, LocalCandidatesGoToThePeerAsTheyAppear) {
  pc().iceCandidates().emit(webrtc::IceCandidate{"candidate:1 1 udp 1 10.0.0.1 5000 typ host", "0", 0});
  pc().iceCandidates().emit(webrtc::IceCandidate{"candidate:2 1 udp 1 10.0.0.1 5001 typ host", std::nullopt, 1});
  pc().iceCandidates().emit(webrtc::IceCandidate{"", "0", 0});  // no text: nothing to send
  rig.settle();
  auto ice = rig.sent("ice");
  ASSERT_EQ(ice.size(), 2u);
  EXPECT_EQ(ice[0]["req"], rig.engine->requestId());
  EXPECT_EQ(ice[0]["to"], SessionTestRig::kRemoteId);
  EXPECT_EQ(
      ice[0]["cand"],
      Json::parse(R"({"candidate":"candidate:1 1 udp 1 10.0.0.1 5000 typ host","sdpMid":"0","sdpMLineIndex":0})"));
  EXPECT_EQ(ice[1]["cand"]["sdpMid"], nullptr);
  EXPECT_EQ(ice[1]["cand"]["sdpMLineIndex"], 1);
}

TEST_F(NegotiationTest, RemoteCandidatesBeforeTheAnswerAreDroppedWithALogLine) {
  test::LogCapture logs;
  std::string req = rig.engine->requestId();
  rig.deliver(IceMessage{req, SessionTestRig::kLocalId, IceCandidate{"candidate:early", "0", 0}});
  EXPECT_TRUE(logs.contains("addCandidate failed: no remote description"));
  EXPECT_TRUE(pc().candidatesAdded.empty());

  rig.deliver(SdpMessage{req, SessionTestRig::kLocalId, SdpDescription{"answer", "v=0 answer"}});
  ASSERT_EQ(pc().remoteDescriptions.size(), 1u);
  EXPECT_EQ(pc().answersCreated, 0) << "the client does not answer an answer";
  rig.deliver(IceMessage{req, SessionTestRig::kLocalId, IceCandidate{"candidate:late", std::nullopt, 2}});
  // The early candidate was dropped for good, not queued: with the answer in place, the late one
  // is still the only entry.
  ASSERT_EQ(pc().candidatesAdded.size(), 1u);
  EXPECT_EQ(pc().candidatesAdded[0].candidate, "candidate:late");
  EXPECT_FALSE(pc().candidatesAdded[0].sdpMid);
  EXPECT_EQ(pc().candidatesAdded[0].sdpMLineIndex, 2);
}

TEST_F(NegotiationTest, ASecondRenegotiationWhileOneRunsIsDropped) {
  Completer<void> gate;
  // The gate keeps the first offer pending, so the second change arrives while a renegotiation is
  // still running.
  pc().offerGate = gate;
  int offersBefore = pc().offersCreated;
  auto first = rig.engine->toggleCamera();
  rig.settle();
  auto second = rig.engine->toggleMicrophone();
  rig.settle();
  ASSERT_TRUE(second.done()) << "the microphone is on; its offer was dropped";
  EXPECT_EQ(pc().offersCreated, offersBefore + 1);
  gate.complete();
  rig.settle();
  ASSERT_TRUE(first.done());
  // One frame from SetUp plus one for the camera makes 2; a separate offer for the microphone
  // would have made 3.
  EXPECT_EQ(rig.sent("sdp").size(), 2u) << "the first offer and this renegotiation";
  EXPECT_TRUE(rig.engine->cameraOn());
  EXPECT_TRUE(rig.engine->micOn());

  // Once it finished, the next change renegotiates again.
  auto third = rig.engine->toggleCamera();
  rig.settle();
  EXPECT_EQ(pc().offersCreated, offersBefore + 2);
  EXPECT_EQ(rig.sent("sdp").size(), 3u);
}

TEST_F(NegotiationTest, AFailedRenegotiationIsLogged) {
  test::LogCapture logs;
  pc().offerGate = Completer<void>();
  // The gate fails before the toggle, so the offer throws inside the renegotiation. The error ends
  // up in the log and the camera stays on.
  pc().offerGate->fail(std::runtime_error("offer refused"));
  auto t = rig.engine->toggleCamera();
  rig.settle();
  EXPECT_TRUE(logs.contains("renegotiation failed: offer refused"));
  EXPECT_TRUE(rig.engine->cameraOn());
}

}  // namespace
}  // namespace vx
