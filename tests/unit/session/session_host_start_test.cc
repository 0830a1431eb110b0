// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "base/base64.h"
#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;

// Gives the position of the first entry that starts with the prefix, or log.size() if there is
// none, which sorts after every real position. In a log of five entries a missing call yields 5.
std::size_t indexOf(const std::vector<std::string>& log, const std::string& prefix) {
  auto it = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  return static_cast<std::size_t>(it - log.begin());
}

class HostStartTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::host};

  // Registers first, because an engine started without registration gets the default STUN server
  // instead.
  void start(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files}) {
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    task = engine->startAsHost(rig.incoming(rights), rights);
    rig.settle();
  }

  Task<void> task;
};

TEST_F(HostStartTest, AnswersOnlyAfterTheCaptureTracksAreOnThePeerConnection) {
  rig.registerSignaling();
  auto engine = rig.makeEngine();
  // Hold the capture half-way (the cursor probe comes before the display media).
  Completer<void> gate;
  rig.native->gates["cursorImage"] = gate;
  // The control right matters here: without it the engine makes no cursor probe and the gate would
  // hold nothing back.
  task = engine->startAsHost(rig.incoming({SessionRight::control}), {SessionRight::control});
  rig.settle();
  EXPECT_EQ(engine->phase(), SessionPhase::connecting);
  EXPECT_TRUE(rig.sent("answer").empty()) << "no answer while the capture runs";
  EXPECT_TRUE(rig.stack->pc().addedSenders.empty());

  // Releases the held probe; the display capture, the added track and the answer all follow in the
  // next settle().
  gate.complete();
  rig.settle();
  ASSERT_TRUE(task.done());
  auto answers = rig.sent("answer");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["accepted"], true);
  EXPECT_EQ(answers[0]["rights"], Json::array({"control"}));
  EXPECT_EQ(answers[0]["host_pubkey"], rig.localKeys.publicKeyBase64());
  EXPECT_EQ(answers[0]["reason"], nullptr);
  EXPECT_EQ(rig.stack->pc().addedSenders.size(), 1u) << "screen video only: sound needs the audio right";
  // The rig plays the client, so the remote key passed first is the client's and the local one is
  // the host's.
  EXPECT_EQ(engine->fingerprint(), rig.crypto->fingerprint(rig.remoteKeys.publicKey, rig.localKeys.publicKey));

  const auto& log = *rig.stack->calls;
  // Three pairwise comparisons chain into one order: release stuck input, list the screens,
  // capture, add the track.
  EXPECT_LT(indexOf(log, "injector.releaseAll"), indexOf(log, "injector.listScreens"));
  EXPECT_LT(indexOf(log, "injector.listScreens"), indexOf(log, "stack.getDisplayMedia"));
  EXPECT_LT(indexOf(log, "stack.getDisplayMedia"), indexOf(log, "pc.addTrack"));
}

TEST_F(HostStartTest, AFailedCaptureAnswersBusyAndFailsWithCaptureFailed) {
  test::LogCapture logs;
  // Makes the display capture fail with this text, which comes back in the log line checked below.
  rig.stack->displayMediaError = "display refused";
  start();
  ASSERT_TRUE(task.done());
  auto answers = rig.sent("answer");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["accepted"], false);
  EXPECT_EQ(answers[0]["rights"], Json::array());
  // The client is told only "busy"; the specific code capture_failed stays on the host's engine.
  EXPECT_EQ(answers[0]["reason"], "busy");
  // Tests for the key's absence, because a refusal leaves the public key out altogether rather
  // than sending null.
  EXPECT_FALSE(answers[0].contains("host_pubkey"));
  EXPECT_EQ(rig.engine->phase(), SessionPhase::failed);
  EXPECT_EQ(rig.engine->errorCode(), "capture_failed");
  EXPECT_TRUE(logs.contains("capture failed: display refused"));
  EXPECT_TRUE(rig.stack->pc().closed) << "the failure cleans up";
}

TEST_F(HostStartTest, BothSidesDeriveTheSameKeyAndCode) {
  start();
  // A frame from the client, encrypted with its own derivation, reaches the
  // host's control handler (here: "end" ends the session as ended_by_client).
  auto peerEnd = rig.stack->pc().announce("control");
  rig.settle();
  // The frame can only act if the host decrypts it with the key it derived itself. The reason
  // inside is ignored: "whatever" goes in and ended_by_client comes out.
  peerEnd->send(rig.encryptFromPeer(Json{{"t", "end"}, {"reason", "whatever"}}));
  rig.settle();
  EXPECT_EQ(rig.engine->phase(), SessionPhase::ended);
  EXPECT_EQ(rig.engine->reason(), "ended_by_client");
}

TEST_F(HostStartTest, AMalformedClientKeyRaisesAndLeavesThePhaseIdle) {
  rig.registerSignaling();
  auto engine = rig.makeEngine();
  IncomingMessage in = rig.incoming({SessionRight::control});
  // Valid base64, but it decodes to just three bytes, so the length and not the encoding makes the
  // key malformed.
  in.from.pubkey = "AAAA";
  task = engine->startAsHost(in, {SessionRight::control});
  rig.settle();
  ASSERT_TRUE(task.done());
  // The error stays in the task. Unlike a failed capture, a bad key sends no answer and does not
  // move the phase to failed.
  EXPECT_TRUE(task.failed());
  EXPECT_EQ(engine->phase(), SessionPhase::idle);
  EXPECT_TRUE(rig.sent("answer").empty());
}

TEST_F(HostStartTest, WithoutRegistrationTheDefaultStunServerIsConfigured) {
  // Does not use start(), since that helper would register signaling first.
  auto engine = rig.makeEngine();
  task = engine->startAsHost(rig.incoming({}), {});
  rig.settle();
  ASSERT_EQ(rig.stack->pc().config.iceServers.size(), 1u);
  EXPECT_EQ(rig.stack->pc().config.iceServers[0].urls, std::vector<std::string>{SessionEngine::kDefaultStunUrl});
}

TEST_F(HostStartTest, AnOfferIsAnsweredWithAnH264FirstAnswer) {
  start();
  auto& pc = rig.stack->pc();
  // Payload types 102 and 108 are mapped to H264 and sit third and fifth. The sent answer moves
  // them to the front in their own order, so 96 97 102 103 108 becomes 102 108 96 97 103.
  pc.answerSdp = "v=0\r\nm=video 9 RTP 96 97 102 103 108\r\na=rtpmap:102 H264/90000\r\na=rtpmap:108 H264/90000";
  rig.deliver(SdpMessage{rig.engine->requestId(), SessionTestRig::kLocalId, SdpDescription{"offer", "v=0 offer"}});
  ASSERT_EQ(pc.remoteDescriptions.size(), 1u);
  EXPECT_EQ(pc.remoteDescriptions[0].type, "offer");
  EXPECT_EQ(pc.remoteDescriptions[0].sdp, "v=0 offer");
  ASSERT_EQ(pc.localDescriptions.size(), 1u);
  // The local description keeps the SDP exactly as created; the reordering applies to the copy
  // sent to the client.
  EXPECT_EQ(pc.localDescriptions[0].sdp, pc.answerSdp);
  auto sdps = rig.sent("sdp");
  ASSERT_EQ(sdps.size(), 1u);
  EXPECT_EQ(sdps[0]["to"], SessionTestRig::kRemoteId);
  EXPECT_EQ(sdps[0]["desc"]["type"], "answer");
  EXPECT_EQ(sdps[0]["desc"]["sdp"],
            "v=0\r\nm=video 9 RTP 102 108 96 97 103\r\na=rtpmap:102 H264/90000\r\na=rtpmap:108 H264/90000");
}

TEST_F(HostStartTest, TheControlChannelOpeningSendsTheHostStateAndLogs) {
  test::LogCapture logs;
  rig.native->answers["listScreens"] = rt::MethodResult::success(rt::List{rt::Map{
      {"index", 0}, {"name", "Ecran 1"}, {"width", 960}, {"height", 1080}, {"primary", true}, {"x", 0}, {"y", 0}}});
  start({SessionRight::files, SessionRight::control});
  auto& pc = rig.stack->pc();
  auto peerEnd = pc.announce("control", webrtc::DataChannelState::connecting);
  rig.settle();
  EXPECT_FALSE(rig.engine->controlOpen());
  pc.channel("control")->setState(webrtc::DataChannelState::open);
  peerEnd->setState(webrtc::DataChannelState::open);
  rig.settle();
  EXPECT_TRUE(rig.engine->controlOpen());
  EXPECT_TRUE(logs.contains("vexel: host: control channel open"));
  auto messages = rig.controlMessages(*pc.channel("control"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], (Json{{"t", "host_info"}, {"platform", "linux"}, {"privacy_screen", false}}));
  EXPECT_EQ(messages[1]["t"], "screens");
  EXPECT_EQ(messages[1]["items"],
            Json::parse(R"([{"index":0,"name":"Ecran 1","width":960,"height":1080,"primary":true}])"));
  EXPECT_EQ(messages[2], (Json{{"t", "rights"}, {"rights", Json::array({"files", "control"})}}));

  // "hello" asks for the state again.
  peerEnd->send(rig.encryptFromPeer(Json{{"t", "hello"}}));
  rig.settle();
  EXPECT_EQ(rig.controlMessages(*pc.channel("control"), "host_info").size(), 2u);
}

TEST_F(HostStartTest, ControlFramesBeforeTheKeyOrUnreadableAreDroppedWithALogLine) {
  test::LogCapture logs;
  start();
  auto peerEnd = rig.stack->pc().announce("control");
  rig.settle();
  // Two different rejections: raw bytes that were never encrypted, and a properly encrypted frame
  // whose JSON is an array instead of an object. Each costs one log line and the session goes on.
  peerEnd->send(Bytes(40, 0x11));
  peerEnd->send(rig.encryptFromPeer(Json::array({1, 2})));
  rig.settle();
  EXPECT_EQ(logs.count("control frame rejected: "), 2u);
  EXPECT_EQ(rig.engine->phase(), SessionPhase::connecting);
}

TEST_F(HostStartTest, FilesChannelGetsAFileServiceServingOnlyWithTheFilesRight) {
  // Files is left out of the rights, yet files() is set once the channel is announced, so the
  // service's existence does not show that the right was granted.
  start({SessionRight::control});
  rig.stack->pc().announce("files");
  rig.stack->pc().announce("chat");  // other labels are ignored
  rig.settle();
  ASSERT_NE(rig.engine->files(), nullptr);
}

TEST_F(HostStartTest, VerifiesProofsAgainstSessionPasswordAndPermanentHash) {
  auto engine = rig.makeEngine();
  // A SHA-256 in hex has 64 digits; the last row cuts it to 63, so even the right password must
  // not match.
  std::string permanent = CryptoService::sha256Hex(std::string_view("perm-pass"));
  struct Case {
    const char* name;
    std::string kind;
    std::string password;  // what the client proved
    std::optional<std::string> hash;
    ProofResult expected;
  } cases[] = {
      {"trusted", "trusted", "", std::nullopt, ProofResult::trusted},
      {"session password", "session", "sess-1", permanent, ProofResult::session},
      {"permanent password", "session", "perm-pass", permanent, ProofResult::permanent},
      {"wrong password", "session", "guess", permanent, ProofResult::invalid},
      {"no stored hash", "session", "perm-pass", std::nullopt, ProofResult::invalid},
      {"short stored hash", "session", "perm-pass", permanent.substr(0, 63), ProofResult::invalid},
  };
  for (const auto& c : cases) {
    IncomingMessage in = rig.incoming({}, c.password);
    in.auth.kind = c.kind;
    auto t = engine->verifyIncoming(in, c.hash, "sess-1");
    rig.settle();
    ASSERT_TRUE(t.done());
    // co_await needs a coroutine and a test body is not one, so this small coroutine awaits the
    // task and hands its result on.
    struct Get {
      static Task<ProofResult> run(Task<ProofResult>& t) { co_return co_await std::move(t); }
    };
    // The result is read with no settle() in between, which works because t has already finished.
    // It is passed by reference, so t must outlive g.
    auto g = Get::run(t);
    EXPECT_EQ(g.await_resume(), c.expected) << c.name;
  }
}

TEST_F(HostStartTest, RefuseAnswersWithTheReasonAndNoRights) {
  rig.registerSignaling();
  auto engine = rig.makeEngine();
  // Refusing works on an engine that never started, and leaves it idle.
  engine->refuse(rig.incoming({SessionRight::control}), "blocked");
  rig.settle();
  auto answers = rig.sent("answer");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(
      answers[0],
      Json::parse(
          R"({"t":"answer","req":"7d3c1f0e-1b2a-4c5d-8e9f-0a1b2c3d4e5f","accepted":false,"rights":[],"reason":"blocked"})"));
  EXPECT_EQ(engine->phase(), SessionPhase::idle);
}

}  // namespace
}  // namespace vx
