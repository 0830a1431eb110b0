// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using std::chrono::seconds;
using test::SessionTestRig;

constexpr const char* kHostId = SessionTestRig::kRemoteId;

// Raises whatever a finished task ended with. The small coroutine awaits the task, and its result
// is read straight away, which is why the task must be done first. The task is moved from, so the
// caller must not use it again. The assertion leaves only this helper, not the calling test.
template <typename T>
void rethrow(Task<T>& task) {
  ASSERT_TRUE(task.done());
  struct Get {
    static Task<void> run(Task<T>& t) { co_await std::move(t); }
  };
  auto g = Get::run(task);
  g.await_resume();
}

class ClientStartTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::client};

  // Registers, starts a request for control and files and returns its "req".
  std::string start(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files}) {
    // Has to come before the start: without a registered connection the request fails at once.
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    // Kept in the fixture so that the pending start outlives this helper and tests can ask whether
    // it is done.
    task = engine->startAsClient("session", kHostId, "abc123", rights);
    rig.settle();
    return engine->requestId();
  }

  // Builds the host's consent to the current request, so an engine must have been started before.
  // The host's public key is included because an acceptance without one raises.
  AnswerMessage accepted(std::vector<SessionRight> rights) {
    return AnswerMessage{rig.engine->requestId(), true, std::move(rights), std::nullopt,
                         rig.remoteKeys.publicKeyBase64()};
  }

  // Declared after the rig and so destroyed before it, while the engine it may still refer to
  // exists.
  Task<void> task;
};

TEST_F(ClientStartTest, SendsTheRequestWithProofAndWaitsForAcceptance) {
  std::string req = start();
  auto connects = rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  const Json& c = connects[0];
  EXPECT_EQ(c["req"], req);
  // The length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(req.size(), 36u);
  EXPECT_EQ(c["host_id"], kHostId);
  EXPECT_EQ(c["from"]["vx_id"], SessionTestRig::kLocalId);
  EXPECT_EQ(c["from"]["name"], "north office");
  EXPECT_EQ(c["from"]["initials"], "NO");
  EXPECT_EQ(c["from"]["pubkey"], rig.localKeys.publicKeyBase64());
  EXPECT_EQ(c["from"]["platform"], "linux");
  EXPECT_EQ(c["rights"], Json::array({"control", "files"}));
  EXPECT_EQ(c["auth"]["kind"], "session");
  // The nonce is read back from the frame, and the proof is computed again from it, both device
  // IDs and the password. This ties the proof to this one request and this pair of devices.
  Bytes nonce = base64::decode(c["auth"]["nonce"].get<std::string>());
  ASSERT_EQ(nonce.size(), 16u);
  EXPECT_EQ(base64::decode(c["auth"]["proof"].get<std::string>()),
            rig.crypto->proof(SessionTestRig::kLocalId, kHostId, nonce, "abc123"));
  EXPECT_EQ(rig.engine->phase(), SessionPhase::waitingAcceptance);
  EXPECT_FALSE(rig.engine->viewOnly());
  // The start does not end when the request is sent; it lasts until the host has answered.
  EXPECT_FALSE(task.done());
}

TEST_F(ClientStartTest, TrustedRequestsCarryAnEmptyProof) {
  rig.registerSignaling();
  auto engine = rig.makeEngine();
  task = engine->startAsClient("trusted", kHostId, "", {SessionRight::files});
  rig.settle();
  Json c = rig.sent("connect").at(0);
  EXPECT_EQ(c["auth"]["kind"], "trusted");
  EXPECT_EQ(c["auth"]["proof"], "");
  EXPECT_TRUE(engine->viewOnly()) << "no control requested";
}

TEST_F(ClientStartTest, WithoutSignalingItFailsAtOnceAndSendsNothing) {
  auto engine = rig.makeEngine();
  auto connecting = rig.signaling->connect(RegisterMessage{});  // connecting, never registered
  rig.settle();
  task = engine->startAsClient("session", kHostId, "pw", {SessionRight::control});
  rig.settle();
  EXPECT_TRUE(task.done());
  EXPECT_EQ(engine->phase(), SessionPhase::failed);
  EXPECT_EQ(engine->errorCode(), "signaling_offline");
  EXPECT_EQ(engine->reason(), "signaling_offline");
  EXPECT_TRUE(rig.sent("connect").empty());
  // No peer connection may be created for a request that never went out.
  EXPECT_TRUE(rig.stack->peers.empty());
}

TEST_F(ClientStartTest, NoAnswerWithin65SecondsFailsWithTimeout) {
  start();
  // One second short of the limit the request is still waiting; the next second makes 65 and ends
  // it.
  sched->advance(seconds(64));
  rig.settle();
  EXPECT_EQ(rig.engine->phase(), SessionPhase::waitingAcceptance);
  sched->advance(seconds(1));
  rig.settle();
  EXPECT_EQ(rig.engine->phase(), SessionPhase::failed);
  EXPECT_EQ(rig.engine->errorCode(), "timeout");
  EXPECT_TRUE(task.done());
}

TEST_F(ClientStartTest, RefusalsFailWithTheHostsReasonOrDeclined) {
  struct Case {
    std::optional<std::string> reason;
    const char* expected;
  } cases[] = {
      {std::string("bad_password"), "bad_password"}, {std::string("busy"), "busy"}, {std::nullopt, "declined"}};
  for (const auto& c : cases) {
    // A refusal ends the session for good, so each case has its own rig and engine. They all run
    // on the fixture's scheduler.
    SessionTestRig r(*sched, SessionRole::client);
    r.registerSignaling();
    auto engine = r.makeEngine();
    auto t = engine->startAsClient("session", kHostId, "pw", {SessionRight::control});
    r.settle();
    // When the host gives no reason, the engine supplies "declined" itself; a given reason is
    // passed on unchanged.
    r.deliver(AnswerMessage{engine->requestId(), false, {}, c.reason, std::nullopt});
    EXPECT_EQ(engine->phase(), SessionPhase::failed);
    EXPECT_EQ(engine->errorCode(), c.expected);
    EXPECT_EQ(engine->reason(), c.expected);
    EXPECT_TRUE(t.done());
    EXPECT_TRUE(r.stack->peers.empty());
  }
}

TEST_F(ClientStartTest, AServiceErrorFailsWithItsCodeAndRetryDelay) {
  std::string req = start();
  rig.deliver(ErrorMessage("rate_limited", "slow down", 42, req));
  EXPECT_EQ(rig.engine->phase(), SessionPhase::failed);
  EXPECT_EQ(rig.engine->errorCode(), "rate_limited");
  // The delay from the service comes through unchanged, for whoever decides when to try again.
  EXPECT_EQ(rig.engine->retryAfter(), 42);
  EXPECT_TRUE(task.done());
}

TEST_F(ClientStartTest, MessagesOfAnotherRequestAreIgnored) {
  std::string req = start();
  std::string other = "00000000-0000-4000-8000-000000000000";
  // Every kind of message the engine might act on is tried with a foreign ID, and one error with
  // no ID at all. The first alone would end the request as "busy" if the ID were not compared.
  rig.deliver(AnswerMessage{other, false, {}, std::string("busy"), std::nullopt});
  rig.deliver(ErrorMessage("host_offline", "", 0, other));
  rig.deliver(ErrorMessage("host_offline", "", 0, std::nullopt));
  rig.deliver(ByeMessage{other, SessionTestRig::kLocalId, "network"});
  rig.deliver(SdpMessage{other, SessionTestRig::kLocalId, SdpDescription{"answer", "v=0"}});
  rig.deliver(IceMessage{other, SessionTestRig::kLocalId, IceCandidate{"candidate:1", "0", 0}});
  EXPECT_EQ(rig.engine->phase(), SessionPhase::waitingAcceptance);
  EXPECT_FALSE(task.done());
  (void)req;
}

TEST_F(ClientStartTest, AnAcceptanceWithoutHostKeyRaisesAndKeepsTheRequestPhase) {
  std::string req = start();
  // The host agrees but sends no public key, so the session cannot go on.
  rig.deliver(AnswerMessage{req, true, {SessionRight::control}, std::nullopt, std::nullopt});
  EXPECT_TRUE(task.done());
  EXPECT_ANY_THROW(rethrow(task));
  // The failure comes out through the task alone. The engine does not move itself to failed, so
  // whoever awaits the start has to handle the exception.
  EXPECT_EQ(rig.engine->phase(), SessionPhase::waitingAcceptance);
  EXPECT_TRUE(rig.stack->peers.empty());
}

TEST_F(ClientStartTest, AcceptanceNegotiatesChannelsTransceiversAndAnH264FirstOffer) {
  // Handed over with the registration and expected in the peer connection's configuration further
  // down.
  IceConfig ice{{Json{{"urls", "turn:turn.example:3478"}, {"username", "u"}, {"credential", "c"}}}};
  rig.registerSignaling(ice);
  auto engine = rig.makeEngine();
  task = engine->startAsClient("session", kHostId, "pw", {SessionRight::control, SessionRight::files});
  rig.settle();
  // Both rights were requested and only files is granted. What the host grants is what counts, so
  // the session becomes view-only and reports control as denied.
  rig.deliver(accepted({SessionRight::files}));
  ASSERT_TRUE(task.done());
  // Lets an exception from the negotiation fail the test here, before the state is examined.
  rethrow(task);

  EXPECT_EQ(engine->phase(), SessionPhase::connecting);
  EXPECT_TRUE(engine->viewOnly());
  EXPECT_TRUE(engine->controlDenied());
  EXPECT_EQ(engine->rights(), std::vector<SessionRight>{SessionRight::files});
  EXPECT_EQ(engine->remotePeer()->pubkey, rig.remoteKeys.publicKeyBase64());
  // Made from both public keys, so it can exist only once the acceptance has brought the host's
  // key.
  EXPECT_EQ(engine->fingerprint(), rig.crypto->fingerprint(rig.localKeys.publicKey, rig.remoteKeys.publicKey));
  ASSERT_NE(engine->screenRenderer(), nullptr);

  auto& pc = rig.stack->pc();
  ASSERT_EQ(pc.config.iceServers.size(), 1u);
  EXPECT_EQ(pc.config.iceServers[0].urls, std::vector<std::string>{"turn:turn.example:3478"});
  EXPECT_EQ(pc.config.iceServers[0].username, "u");
  EXPECT_EQ(pc.config.bundlePolicy, "max-bundle");
  EXPECT_EQ(pc.createdChannels,
            (std::vector<std::pair<std::string, bool>>{{"control", true}, {"files", true}, {"stats", false}}));
  EXPECT_EQ(pc.transceivers, (std::vector<webrtc::TrackKind>{webrtc::TrackKind::video, webrtc::TrackKind::audio}));
  ASSERT_EQ(pc.localDescriptions.size(), 1u);
  // The local description keeps the offer as the peer connection made it. Only the copy sent to
  // the host is reordered, with payload 102 (H264) ahead of 96 (VP8).
  EXPECT_EQ(pc.localDescriptions[0].sdp, pc.offerSdp) << "set unchanged";
  auto sdps = rig.sent("sdp");
  ASSERT_EQ(sdps.size(), 1u);
  EXPECT_EQ(sdps[0]["to"], kHostId);
  EXPECT_EQ(sdps[0]["desc"]["type"], "offer");
  EXPECT_EQ(sdps[0]["desc"]["sdp"],
            "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 102 96\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:102 H264/90000");
  ASSERT_NE(engine->files(), nullptr) << "the files channel and the key exist";
}

}  // namespace
}  // namespace vx
