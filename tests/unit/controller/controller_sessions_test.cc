// SPDX-License-Identifier: GPL-3.0-or-later
// Outgoing sessions, following sessions through their phases, and the
// history, connection log, counters and screen lock when a session ends.
#include <gtest/gtest.h>

#include "tests/support/controller_test_rig.h"
#include "tests/support/fake_media_recorder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ControllerTestRig;

// These tests start sessions in both directions and follow them to their end, checking what the
// controller keeps and reports. Outgoing sessions begin with connectTo and move on when the test
// delivers an answer; hosted ones come from an automatically accepted request whose peer
// connection is then set to connected. When a session ends, the checks cover history in memory and
// in the store, the log, the counters and the screen lock. The controller is shared by all steps
// of a test, so settings and history carry over from one session to the next.
class ControllerSessions : public ::testing::Test {
 protected:
  void SetUp() override { c = rig.start(); }

  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  // A hosted session accepted without asking and connected.
  std::shared_ptr<SessionEngine> hosted(std::vector<SessionRight> rights,
                                        const std::string& peer = ControllerTestRig::kPeerId) {
    // Automatic acceptance stays on after this helper returns. The password is read anew for each
    // request, because accepting a request can renew it.
    setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
    rig.deliver(rig.request(c->incoming().sessionPassword(), peer, rights));
    auto& pc = rig.stack->pc();
    pc.announce("control");
    pc.announce("files");
    pc.announce("stats");
    pc.setState(webrtc::PeerConnectionState::connected);
    rig.settle();
    auto engine = c->sessions().hostSessions().back();
    // Checked here so that a session that fails to connect is reported at its setup and not only
    // by a later, less clear check in the test.
    EXPECT_EQ(engine->phase(), SessionPhase::connected);
    return engine;
  }
  std::size_t logCount(const std::string& event) {
    std::size_t n = 0;
    for (const auto& e : rig.connectionLog()) n += e.event == event;
    return n;
  }

  // The rig is built from the scheduler and must come after it. Destruction runs the other way
  // round, so the scheduler outlives the rig.
  ScopedVirtualScheduler sched;
  ControllerTestRig rig{*sched};
  std::shared_ptr<AppController> c;
};

TEST_F(ControllerSessions, ConnectToStartsAClientWithTheDigitsAndTheDefaultRights) {
  // The id is typed with spaces but sent as bare digits. The rights are left out, so the message
  // shows the defaults, which do not include record.
  auto engine = rig.run(c->sessions().connectTo("111 111 118", "s3cret"));
  ASSERT_EQ(c->sessions().clientSessions().size(), 1u);
  EXPECT_EQ(c->sessions().clientSessions()[0], engine);
  auto connects = rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["host_id"], "111111118");
  EXPECT_EQ(connects[0]["rights"], Json::array({"control", "files", "clipboard", "audio"}));
  EXPECT_EQ(connects[0]["auth"]["kind"], "session");
  // Searches the whole serialized message, so the password would be found in whichever field it
  // appeared.
  EXPECT_EQ(connects[0].dump().find("s3cret"), std::string::npos) << "only a proof travels";
  EXPECT_EQ(c->telemetry()->counters().at("session_requested"), 1);
}

TEST_F(ControllerSessions, SessionToFindsOnlyRunningSessionsToExactlyThatDevice) {
  auto engine = rig.run(c->sessions().connectTo("111111118", "pw"));
  // Before the answer the engine has no peer yet; once accepted it connects.
  rig.deliver(
      AnswerMessage{engine->requestId(), true, {SessionRight::control}, std::nullopt, rig.peerKeys.publicKeyBase64()});
  ASSERT_EQ(engine->phase(), SessionPhase::connecting);
  EXPECT_EQ(c->sessions().sessionTo("111111118"), engine);
  // The lookup compares the id as it stands. Unlike connectTo it does not strip spaces, so callers
  // must pass the bare digits.
  EXPECT_EQ(c->sessions().sessionTo("111 111 118"), nullptr);
  rig.run(engine->end("ended_by_client"));
  // Ending is enough to make the lookup miss the session; it has not been removed from the
  // controller.
  EXPECT_EQ(c->sessions().sessionTo("111111118"), nullptr);
}

TEST_F(ControllerSessions, EndedSessionIsArchivedOnceWithWholeSeconds) {
  Contact peer;
  peer.vxId = ControllerTestRig::kPeerId;
  peer.name = "Peer";
  rig.run(c->account().saveContact(peer));
  auto engine = hosted({SessionRight::control});
  DateTime connectedAt = *engine->startedAt();
  // 59.9 seconds are stored as 59: the duration is cut to whole seconds, not rounded to 60.
  rig.advance(59900ms);
  rig.run(engine->end("ended_by_host"));
  // A later failure or a second end does not archive again.
  rig.run(engine->end("ended_by_host"));
  rig.settle();

  ASSERT_EQ(c->sessions().history().size(), 1u);
  const auto& r = c->sessions().history()[0];
  EXPECT_EQ(r.durationS, 59);
  EXPECT_EQ(r.remoteVxId, ControllerTestRig::kPeerId);
  // The name is the one that came with the request, not "Peer" from the saved contact.
  EXPECT_EQ(r.remoteName, "front desk");
  EXPECT_EQ(r.direction, SessionDirection::incoming);
  EXPECT_EQ(r.startedAt, connectedAt);
  EXPECT_EQ(rig.run(c->store()->loadHistory()).size(), 1u);
  EXPECT_EQ(c->account().contacts().at(0).lastConnected, connectedAt);
  EXPECT_EQ(logCount("ended"), 1u);
  // Each count is 0 or 1 for the presence of a key, so a sum of 1 means that the session was
  // counted under exactly one of the two kinds, whichever it was.
  EXPECT_EQ(c->telemetry()->counters().count("session_p2p") + c->telemetry()->counters().count("session_relay"), 1u);
  EXPECT_TRUE(c->sessions().archived().count(engine->requestId()));
}

TEST_F(ControllerSessions, ARecordedSessionIsArchivedAsRecordedWithItsFiles) {
  std::vector<SessionRight> rights{SessionRight::control, SessionRight::record};
  auto engine = rig.run(c->sessions().connectTo("111111118", "pw", "session", rights));
  rig.deliver(AnswerMessage{engine->requestId(), true, rights, std::nullopt, rig.peerKeys.publicKeyBase64()});
  auto& pc = rig.stack->pc();
  pc.setState(webrtc::PeerConnectionState::connected);
  auto track = std::make_shared<test::FakeMediaTrack>("v", webrtc::TrackKind::video, rig.stack->calls);
  auto stream = std::make_shared<test::FakeMediaStream>("s", std::vector<std::shared_ptr<webrtc::MediaTrack>>{track},
                                                        rig.stack->calls);
  pc.tracksAdded().emit(webrtc::TrackEvent{track, {stream}});
  rig.settle();
  ASSERT_EQ(engine->phase(), SessionPhase::connected);
  rig.stack->nextRecorder = std::make_shared<test::FakeMediaRecorder>();
  EXPECT_EQ(rig.run(engine->toggleRecording("/downloads/vexel-7.mp4")), std::nullopt);
  // Ended while still recording: the file counts.
  rig.run(engine->end("ended_by_client"));
  rig.settle();

  ASSERT_EQ(c->sessions().history().size(), 1u);
  EXPECT_TRUE(c->sessions().history()[0].recorded);
  EXPECT_EQ(c->sessions().history()[0].recordingFiles, std::vector<std::string>{"/downloads/vexel-7.mp4"});
  auto stored = rig.run(c->store()->loadHistory());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].recordingFiles, std::vector<std::string>{"/downloads/vexel-7.mp4"});
}

TEST_F(ControllerSessions, NeverConnectedFailureLeavesOnlyALogLineAndACounter) {
  auto engine = rig.run(c->sessions().connectTo("111111118", "wrong"));
  // The refusal arrives before any connection, so there is no start time or duration to record and
  // history stays empty.
  rig.deliver(AnswerMessage{engine->requestId(), false, {}, std::string("bad_password"), std::nullopt});
  ASSERT_EQ(engine->phase(), SessionPhase::failed);
  EXPECT_TRUE(c->sessions().history().empty());
  EXPECT_EQ(logCount("failed"), 1u);
  EXPECT_EQ(c->telemetry()->counters().at("session_failed"), 1);
}

TEST_F(ControllerSessions, StoredHistoryKeepsTheNewest500WhileMemoryKeepsAll) {
  std::vector<SessionRecord> old;
  for (int i = 0; i < 599; ++i) {
    SessionRecord r;
    r.id = "old-" + std::to_string(i);
    r.remoteVxId = "222222226";
    // Each record is one second older than the one before, so the list is already ordered with the
    // newest first.
    r.startedAt = DateTime::fromMillis(1700000000000LL - i * 1000LL);
    old.push_back(r);
  }
  rig.run(c->store()->saveHistory(old));
  c = rig.start();
  // All 599 come back although they exceed 500, so saving and loading do not cut the list; that
  // happens when the controller archives a session.
  ASSERT_EQ(c->sessions().history().size(), 599u);
  auto engine = hosted({SessionRight::files});
  rig.run(engine->end("ended_by_host"));
  EXPECT_EQ(c->sessions().history().size(), 600u);
  auto stored = rig.run(c->store()->loadHistory());
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(stored[0].remoteVxId, ControllerTestRig::kPeerId) << "the newest first";
  // The new session takes the first of the 500 places, leaving 499 for old-0 to old-498. The
  // oldest 100 records are gone from the store but remain in memory.
  EXPECT_EQ(stored[499].id, "old-498");
}

TEST_F(ControllerSessions, AutoLockAfterBeingControlledAndEndingNormallyOnly) {
  struct Case {
    std::string name;
    bool autoLock;
    std::vector<SessionRight> rights;
    bool fail;
    bool locks;
  };
  const Case cases[] = {
      {"controlled, ended", true, {SessionRight::control}, false, true},
      {"controlled, failed", true, {SessionRight::control}, true, false},
      {"view only, ended", true, {SessionRight::files}, false, false},
      {"auto-lock off", false, {SessionRight::control}, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    setSettings([&](AppSettings& s) { s.autoLock = k.autoLock; });
    // The rig counts calls over the whole test, so each case compares with the number before it. A
    // lock from the first case would otherwise show up in the later ones.
    int before = rig.native->count("lockScreen");
    auto engine = hosted(k.rights);
    setSettings([&](AppSettings& s) { s.autoLock = k.autoLock; });
    if (k.fail) {
      // The service reports the session's peer gone.
      rig.deliver(ErrorMessage("peer_offline", "peer offline", 0, engine->requestId()));
    } else {
      rig.run(engine->end("ended_by_host"));
    }
    rig.settle();
    ASSERT_EQ(engine->phase(), k.fail ? SessionPhase::failed : SessionPhase::ended);
    EXPECT_EQ(rig.native->count("lockScreen") - before, k.locks ? 1 : 0);
    c->sessions().removeSession(engine);
  }
}

TEST_F(ControllerSessions, SignedInArchiveIsReportedAndClearingHistoryIsLocal) {
  // Signing in comes before the session ends, because the report to the service is made when the
  // session is archived.
  rig.signIn();
  auto engine = hosted({SessionRight::control});
  rig.run(engine->end("ended_by_host"));
  ASSERT_EQ(rig.requestsTo("POST", "/sessions").size(), 1u);
  EXPECT_EQ(Json::parse(*rig.requestsTo("POST", "/sessions")[0].body)["remote_vx_id"], ControllerTestRig::kPeerId);
  rig.run(c->sessions().clearHistory());
  EXPECT_TRUE(c->sessions().history().empty());
  // Clearing empties the store as well as the list in memory, so the records do not return at the
  // next start.
  EXPECT_TRUE(rig.run(c->store()->loadHistory()).empty());
}

TEST_F(ControllerSessions, LinkWhenConnectedDecidesOnceAtConnectionAndNotForAnEndedSession) {
  auto accepted = [&](const std::shared_ptr<SessionEngine>& e) {
    rig.deliver(
        AnswerMessage{e->requestId(), true, {SessionRight::control}, std::nullopt, rig.peerKeys.publicKeyBase64()});
  };
  auto engine = rig.run(c->sessions().connectTo("111111118", "pw"));
  std::vector<SessionEvent> notices;
  // Listening starts before the link is requested, so a notice sent too early would be caught as
  // well.
  auto sub = engine->events().listen([&](SessionEvent n) { notices.push_back(n); });
  c->account().linkWhenConnected(engine);
  accepted(engine);
  EXPECT_TRUE(notices.empty()) << "nothing before the session is connected";
  rig.stack->pc().setState(webrtc::PeerConnectionState::connected);
  rig.settle();
  ASSERT_EQ(engine->phase(), SessionPhase::connected);
  EXPECT_EQ(notices, std::vector<SessionEvent>{SessionEvent::linkRefused}) << "signed out: the link is refused";
  // The connection drops and recovers, giving a second change to connected. The link must not be
  // decided again, so the number of notices stays at 1.
  rig.stack->pc().setState(webrtc::PeerConnectionState::disconnected);
  rig.stack->pc().setState(webrtc::PeerConnectionState::connected);
  rig.settle();
  EXPECT_EQ(notices.size(), 1u) << "decided once";

  auto ended = rig.run(c->sessions().connectTo("222222226", "pw"));
  std::vector<SessionEvent> endedNotices;
  auto endedSub = ended->events().listen([&](SessionEvent n) { endedNotices.push_back(n); });
  c->account().linkWhenConnected(ended);
  // Ended before it ever connected, so the pending link request lapses without even a refusal.
  rig.run(ended->end("ended_by_client"));
  EXPECT_TRUE(endedNotices.empty());
}

TEST_F(ControllerSessions, RemoveSessionDisposesAndForgetsTheEngine) {
  auto engine = rig.run(c->sessions().connectTo("111111118", "pw"));
  c->sessions().removeSession(engine);
  // The test still holds the engine, so it can be examined after removal. Disposal is done by the
  // removal itself and does not wait for the last reference to go.
  EXPECT_TRUE(engine->disposed());
  EXPECT_TRUE(c->sessions().clientSessions().empty());
}

}  // namespace
}  // namespace vx
