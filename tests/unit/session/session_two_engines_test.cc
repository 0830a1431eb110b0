// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>

#include "base/base64.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_media_recorder.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;

// Two engines, a client and a host, whose signaling clients are joined by a
// relay that plays the service: "connect" becomes "incoming", "answer" goes
// back to the client, "sdp", "ice" and "bye" go to the device named by "to".
class TwoEnginesTest : public ::testing::Test {
 protected:
  // Comes before the two rigs because their initializers use it, and members are built in the
  // order of declaration.
  ScopedVirtualScheduler sched;
  SessionTestRig client{*sched, SessionRole::client};
  SessionTestRig host{*sched, SessionRole::host};
  // How many frames of each channel have been moved so far. A channel seen for the first time
  // starts at 0, and the count lasts from one relay() to the next, so no frame is delivered twice.
  std::map<const test::FakeWebSocketChannel*, std::size_t> relayed;
  // The last request that reached the host, kept so that connectBoth can accept it.
  std::optional<IncomingMessage> incoming;
  Subscription incomingSub;

  // Mirrors the host's rig onto the client's: ids and keys are crossed, so what is local on one
  // side is remote on the other. Without this the two engines would derive different keys. It has
  // to happen before either side registers or builds its engine.
  void SetUp() override {
    host.localId = SessionTestRig::kRemoteId;
    host.remoteId = SessionTestRig::kLocalId;
    host.localKeys = client.remoteKeys;
    host.remoteKeys = client.localKeys;
    client.registerSignaling();
    host.registerSignaling();
    incomingSub = host.signaling->messages().listen([this](const SignalingMessage& m) {
      if (auto* in = m.as<IncomingMessage>()) incoming = *in;
    });
  }

  // Any id other than the client's is taken to be the host's.
  SessionTestRig& rigOf(const std::string& id) { return id == client.localId ? client : host; }

  // Moves every frame either side sent since the last call; repeats until quiet.
  void relay() {
    // A delivered frame can cause another one in reply, so the rounds go on until one passes in
    // which neither side sent anything.
    for (bool moved = true; moved;) {
      moved = false;
      client.settle();
      host.settle();
      for (SessionTestRig* from : {&client, &host}) {
        auto& channel = from->connector->last();
        // A reference into the map, so counting up below is remembered for later calls.
        std::size_t& done = relayed[&channel];
        while (done < channel.sent().size()) {
          Json frame = Json::parse(channel.sent()[done++]);
          // A frame of another type matches none of the branches below. It is counted as moved and
          // goes nowhere, which costs one more round at most.
          std::string t = frame.value("t", "");
          moved = true;
          if (t == "connect") {
            // The only frame that is rebuilt; the others are passed on as they are. The host sees
            // only the fields listed here plus an expiry.
            Json in{{"t", "incoming"},           {"req", frame["req"]},   {"from", frame["from"]},
                    {"rights", frame["rights"]}, {"auth", frame["auth"]}, {"expires_in", 60}};
            host.connector->last().pushText(in.dump());
          } else if (t == "answer") {
            client.connector->last().pushText(frame.dump());
          } else if (t == "sdp" || t == "ice" || t == "bye") {
            rigOf(frame["to"].get<std::string>()).connector->last().pushText(frame.dump());
          }
        }
      }
      // Lets the engines handle the frames delivered in this round before the next one looks for
      // replies.
      client.settle();
      host.settle();
    }
  }

  // Runs a whole request: the host accepts what the client asked for
  // (or `granted` when given).
  void connectBoth(std::vector<SessionRight> rights, std::optional<std::vector<SessionRight>> granted = {}) {
    // The client's request has to travel first, because the host can only start from the
    // IncomingMessage it produces. Both engines must then have reached connecting before the fake
    // peer connections are joined. The last relay() carries the traffic that follows the opening
    // of the channels. A failed ASSERT leaves only this helper, so the test would go on.
    auto clientEngine = client.makeEngine();
    auto hostParams = host.params();
    // The callback is copied into the parameters here, so a test that needs one sets hostToken
    // before calling connectBoth.
    hostParams.deviceTokenForLink = hostToken;
    auto hostEngine = host.engine = SessionEngine::create(hostParams);
    clientStart = clientEngine->startAsClient("session", host.localId, "pw", rights);
    relay();
    ASSERT_TRUE(incoming);
    host.nonce = base64::decode(incoming->auth.nonce);  // to read the host's frames as the client
    hostStart = hostEngine->startAsHost(*incoming, granted.value_or(incoming->rights));
    relay();
    ASSERT_EQ(hostEngine->phase(), SessionPhase::connecting) << hostEngine->errorCode().value_or("");
    ASSERT_EQ(clientEngine->phase(), SessionPhase::connecting) << clientEngine->errorCode().value_or("");
    // Joins the two fakes, so what one side sends on a data channel arrives at the other. Both
    // stacks need their peer connection by now.
    test::FakePeerConnection::link(client.stack->pc(), host.stack->pc());
    relay();
  }

  // Valid only after connectBoth, since the channels do not exist before it.
  test::FakeDataChannel& hostControl() { return *host.stack->pc().channel("control"); }
  test::FakeDataChannel& clientControl() { return *client.stack->pc().channel("control"); }

  // Kept as members so that the start coroutines live as long as the fixture and tests can ask
  // whether they are done.
  Task<void> clientStart;
  Task<void> hostStart;
  SessionEngine::DeviceTokenForLink hostToken;
};

// The second screen starts at x = 960, exactly where the first one ends, and has another size, so
// a captured region shows which of them was chosen.
rt::Value twoMonitors() {
  return rt::List{
      rt::Map{
          {"index", 0}, {"name", "Ecran 1"}, {"width", 960}, {"height", 1080}, {"primary", true}, {"x", 0}, {"y", 0}},
      rt::Map{{"index", 1},
              {"name", "Ecran 2"},
              {"width", 1280},
              {"height", 720},
              {"primary", false},
              {"x", 960},
              {"y", 0}}};
}

// Takes the token by value, so the coroutine holds its own copy however late it runs.
Task<std::optional<std::string>> tokenOf(std::optional<std::string> token) { co_return token; }

TEST_F(TwoEnginesTest, BothSidesConnectWithTheSameVerificationCode) {
  test::LogCapture logs;
  connectBoth({SessionRight::control, SessionRight::clipboard});
  ASSERT_TRUE(clientStart.done());
  ASSERT_TRUE(hostStart.done());
  EXPECT_EQ(client.engine->phase(), SessionPhase::connected);
  EXPECT_EQ(host.engine->phase(), SessionPhase::connected);
  EXPECT_EQ(client.engine->fingerprint().size(), 39u);
  // The code is computed separately on each side, so equal codes show that both worked from the
  // same data.
  EXPECT_EQ(client.engine->fingerprint(), host.engine->fingerprint());
  EXPECT_EQ(host.engine->remotePeer()->name, "north office");
  EXPECT_EQ(host.engine->remotePeer()->initials, "NO");
  EXPECT_TRUE(client.engine->controlOpen());
  EXPECT_TRUE(host.engine->controlOpen());
  EXPECT_TRUE(logs.contains("vexel: client: control channel open"));
  EXPECT_TRUE(logs.contains("vexel: host: control channel open"));
  // The host's offer answer went through: the client holds the host's answer.
  ASSERT_EQ(client.stack->pc().remoteDescriptions.size(), 1u);
  EXPECT_EQ(client.stack->pc().remoteDescriptions[0].type, "answer");
  // The host sent its state when the channel opened and again for "hello".
  EXPECT_EQ(host.controlMessages(*host.stack->pc().channel("control"), "host_info").size(), 2u);
  EXPECT_EQ(client.controlMessages(*client.stack->pc().channel("control"), "hello").size(), 1u);
  // None of the traffic during the setup may be turned away by the receiving side.
  EXPECT_FALSE(logs.contains("control frame rejected"));
}

TEST_F(TwoEnginesTest, EndingOnOneSideEndsTheOtherAsEndedByThatSide) {
  connectBoth({SessionRight::control});
  // The task is kept in a variable, since ending may need the relay to move the bye before it is
  // done.
  auto end = client.engine->end("ended_by_client");
  relay();
  ASSERT_TRUE(end.done());
  EXPECT_EQ(client.engine->phase(), SessionPhase::ended);
  EXPECT_EQ(host.engine->phase(), SessionPhase::ended);
  EXPECT_EQ(host.engine->reason(), "ended_by_client");
  // A bye in reply would go to a side that has already ended.
  EXPECT_TRUE(host.sent("bye").empty()) << "the host was told; it tells nobody";
  EXPECT_TRUE(host.stack->pc().closed);
  EXPECT_TRUE(client.stack->pc().closed);
}

TEST_F(TwoEnginesTest, TheClientsCameraReachesTheHostsCameraRenderer) {
  connectBoth({SessionRight::control});
  // Adding the camera changes the connection, so the client makes a new offer that travels through
  // the relay like the first one.
  auto toggle = client.engine->toggleCamera();
  relay();
  // The first description came with the start of the session, the second with the camera.
  ASSERT_EQ(host.stack->pc().remoteDescriptions.size(), 2u) << "the renegotiated offer reached the host";
  // The host's stack reports the new remote track; the engine shows it.
  auto& sender = *client.stack->pc().addedSenders.at(0);
  auto stream = client.stack->userStreams.at(0);
  // The fakes join data channels but not media, so the arrival of the track is reported by hand.
  host.stack->pc().tracksAdded().emit(webrtc::TrackEvent{sender.track(), {stream}});
  ASSERT_NE(host.engine->cameraRenderer(), nullptr);
  EXPECT_EQ(std::static_pointer_cast<test::FakeVideoRenderer>(host.engine->cameraRenderer())->stream, stream);
  host.stack->pc().tracksRemoved().emit(sender.track());
  // Removing the track empties the renderer but does not destroy it, which is why it can still be
  // read here.
  EXPECT_EQ(std::static_pointer_cast<test::FakeVideoRenderer>(host.engine->cameraRenderer())->stream, nullptr);
}

TEST_F(TwoEnginesTest, ChatGoesBothWaysAndTheClientCountsUnreadMessages) {
  connectBoth({SessionRight::control});
  client.engine->sendChat("hello host");
  relay();
  host.engine->sendChat("hello client");
  host.engine->sendChat("second");
  relay();
  // The second field is true for a side's own messages, so the two lists have the same texts in
  // the same order with opposite marks.
  EXPECT_EQ(host.engine->chatMessages(),
            (std::vector<ChatMessage>{{"hello host", false}, {"hello client", true}, {"second", true}}));
  EXPECT_EQ(client.engine->chatMessages(),
            (std::vector<ChatMessage>{{"hello host", true}, {"hello client", false}, {"second", false}}));
  // Two, not three: the client's own message is not unread.
  EXPECT_EQ(client.engine->unreadChat(), 2);
  client.engine->markChatRead();
  EXPECT_EQ(client.engine->unreadChat(), 0);
}

TEST_F(TwoEnginesTest, ClipboardTextReachesThePeerAndIsNotEchoedBack) {
  connectBoth({SessionRight::control, SessionRight::clipboard});
  // The client shares nothing until this is switched on, so without it the poll would send no
  // text.
  client.engine->setClipboardSharing(true);
  client.clipboard->text = "copied on the client";
  sched->advance(SessionEngine::kClipboardPeriod);
  // Clipboard frames go over the data channel, not the signaling. What matters in this relay() is
  // that it settles both sides.
  relay();
  EXPECT_EQ(host.clipboard->text, "copied on the client");
  // The next polls on both sides read the same text: nobody sends it again.
  sched->advance(SessionEngine::kClipboardPeriod);
  relay();
  sched->advance(SessionEngine::kClipboardPeriod);
  relay();
  EXPECT_TRUE(host.controlMessages(hostControl(), "clipboard").empty());
  EXPECT_EQ(client.controlMessages(clientControl(), "clipboard").size(), 1u);
  // No write on the client shows that nothing came back.
  EXPECT_EQ(client.clipboard->writes.size(), 0u);
}

TEST_F(TwoEnginesTest, TheClientsClipboardGoesToTheHostOnlyWhileItsUserAllowsIt) {
  connectBoth({SessionRight::control, SessionRight::clipboard});
  EXPECT_FALSE(client.engine->clipboardSharing()) << "off until the user allows it";
  client.clipboard->text = "password copied from a manager";
  // Three periods, so a poll that merely starts late would be noticed as well.
  sched->advance(SessionEngine::kClipboardPeriod * 3);
  relay();
  // Checked apart from the sending: text read but held back would still pass the check on the
  // host's side.
  EXPECT_EQ(client.clipboard->reads, 0) << "not even read";
  EXPECT_FALSE(host.clipboard->text);

  // The text was set before sharing was allowed, and it is still sent once it is.
  client.engine->setClipboardSharing(true);
  sched->advance(SessionEngine::kClipboardPeriod);
  relay();
  EXPECT_EQ(host.clipboard->text, "password copied from a manager");

  // Switching off stops the sending but takes nothing back: the host keeps the text it already
  // has.
  client.engine->setClipboardSharing(false);
  client.clipboard->text = "copied later";
  sched->advance(SessionEngine::kClipboardPeriod * 3);
  relay();
  EXPECT_EQ(host.clipboard->text, "password copied from a manager");
  // The host's own clipboard still reaches the client: its user granted it.
  host.clipboard->text = "copied on the host";
  sched->advance(SessionEngine::kClipboardPeriod);
  relay();
  EXPECT_EQ(client.clipboard->text, "copied on the host");
}

TEST_F(TwoEnginesTest, TheClientHoldsOnlyTheRightsItAskedForWhateverTheHostGrants) {
  connectBoth({SessionRight::control},
              std::vector<SessionRight>{SessionRight::control, SessionRight::files, SessionRight::clipboard});
  // The client keeps what is in both lists: it asked for control and was granted control, files
  // and clipboard, so control is left.
  EXPECT_EQ(client.engine->rights(), std::vector<SessionRight>{SessionRight::control});
  // A later "rights" message cannot widen the session either.
  clientControl().inject(client.encryptFromPeer(Json{{"t", "rights"}, {"rights", {"files", "control", "audio"}}}));
  relay();
  EXPECT_EQ(client.engine->rights(), std::vector<SessionRight>{SessionRight::control});
  EXPECT_FALSE(client.engine->viewOnly());
  // Narrowing still works.
  clientControl().inject(client.encryptFromPeer(Json{{"t", "rights"}, {"rights", {"files"}}}));
  relay();
  EXPECT_TRUE(client.engine->rights().empty());
  EXPECT_TRUE(client.engine->viewOnly());
}

TEST_F(TwoEnginesTest, TheClientNeverServesItsFilesToTheHost) {
  // Browsing, downloads and uploads are served by one switch; a listing
  // shows it without touching the disk.
  connectBoth({SessionRight::control, SessionRight::files});
  // Both sides must have a file service; otherwise the missing answer below would prove nothing.
  ASSERT_TRUE(host.engine->files());
  ASSERT_TRUE(client.engine->files());
  auto listing = host.engine->files()->listRemote("");
  relay();
  // The listing gets no answer, so it finishes only when its time limit has passed.
  sched->advance(FileTransferService::kListingLimit);
  relay();
  ASSERT_TRUE(listing.done());
  bool timedOut = false;
  // Waits for the task and turns the expected TimeoutError into a flag. Any other exception is not
  // caught here.
  auto read = [](Task<std::vector<RemoteFileEntry>>& t, bool& out) -> Task<void> {
    try {
      co_await std::move(t);
    } catch (const TimeoutError&) {
      out = true;
    }
  };
  // The listing is already done, so this runs to its end at once and the flag can be read on the
  // next line.
  auto reading = read(listing, timedOut);
  EXPECT_TRUE(timedOut) << "the client answered the host's listing";
}

TEST_F(TwoEnginesTest, AReplayedOrReflectedControlFrameIsDroppedAndLogged) {
  test::LogCapture logs;
  connectBoth({SessionRight::control});
  client.engine->sendChat("only once");
  relay();
  ASSERT_EQ(host.engine->chatMessages().size(), 1u);
  // Whoever sits on the path sends the same frame again, and the host's own
  // chat frame back to it.
  host.engine->sendChat("from the host");
  relay();
  // The host has already accepted this frame, so its counter is no longer new.
  hostControl().inject(clientControl().sent().back());
  // The host's own frame, encrypted with the right keys but marked with the direction from host to
  // client, so the host must not take it for the client's.
  hostControl().inject(hostControl().sent().back());
  relay();
  // One message from each side. Acting on either injected frame would make it three.
  EXPECT_EQ(host.engine->chatMessages().size(), 2u) << "the replay and the reflection were acted on";
  EXPECT_TRUE(logs.contains("control frame rejected: frame counter"));
  EXPECT_TRUE(logs.contains("control frame rejected: frame carries this side's own direction"));
  // Later frames still pass.
  client.engine->sendChat("again");
  relay();
  EXPECT_EQ(host.engine->chatMessages().back().text, "again");
}

TEST_F(TwoEnginesTest, TheClientsMouseMoveReachesTheHostsInjector) {
  connectBoth({SessionRight::control});
  // Two different values, so swapped coordinates would be noticed. Both can be stored exactly as a
  // double, which allows the exact comparison below.
  client.engine->mouseMove(0.5, 0.25);
  relay();
  ASSERT_EQ(host.native->count("mouseMove"), 1);
  const rt::Value* args = nullptr;
  // Ends up at the arguments of the last mouseMove. The pointer stays valid because nothing is
  // added to calls after this.
  for (const auto& [method, value] : host.native->calls)
    if (method == "mouseMove") args = &value;
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(std::get<double>(args->find("x")->storage()), 0.5);
  EXPECT_EQ(std::get<double>(args->find("y")->storage()), 0.25);
}

TEST_F(TwoEnginesTest, FileDataIsPacedOnBothSidesOnlyWhileInputFlowsAndForOneSecondAfter) {
  connectBoth({SessionRight::control, SessionRight::files});
  ASSERT_TRUE(host.engine->files() && client.engine->files());
  // No fixed pace: an idle session moves files as fast as the channel takes them.
  EXPECT_EQ(host.engine->files()->pacing(), std::nullopt);
  EXPECT_EQ(client.engine->files()->pacing(), std::nullopt);

  client.engine->mouseMove(0.5, 0.25);
  relay();
  // Shows that the input arrived, so the host's pacing below has a cause.
  ASSERT_EQ(host.native->count("mouseMove"), 1);
  // The client's uploads and the host's downloads both yield to the input.
  EXPECT_EQ(client.engine->files()->pacing(), SessionEngine::kInteractivePacing);
  EXPECT_EQ(host.engine->files()->pacing(), SessionEngine::kInteractivePacing);

  // Each input starts the window again.
  sched->advance(SessionEngine::kInteractiveWindow - std::chrono::milliseconds(100));
  client.engine->key(65, std::string("a"), {}, true);
  relay();
  sched->advance(std::chrono::milliseconds(500));
  relay();
  EXPECT_EQ(client.engine->files()->pacing(), SessionEngine::kInteractivePacing);
  EXPECT_EQ(host.engine->files()->pacing(), SessionEngine::kInteractivePacing);

  // Together with the 500 ms already gone since the key, this is well past the end of the second
  // window.
  sched->advance(SessionEngine::kInteractiveWindow);
  relay();
  EXPECT_EQ(client.engine->files()->pacing(), std::nullopt);
  EXPECT_EQ(host.engine->files()->pacing(), std::nullopt);
}

// Frames written as the client would, straight onto the host's control
// channel: the host's own check of the rights decides.
struct RightsCase {
  // The rights the host grants. The client asks for control and clipboard in every case.
  std::vector<SessionRight> granted;
  // Whether the host is expected to act on the frames injected.
  bool acts;
};
// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class TwoEnginesRightsTest : public TwoEnginesTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(TwoEnginesRightsTest, OnlyAClientWithTheControlRightDrivesTheHostsInput) {
  const RightsCase& c = GetParam();
  connectBoth({SessionRight::control, SessionRight::clipboard}, c.granted);
  // One frame for each kind of input, each matching one native method checked below: mouse_move,
  // key_down, key_combo and privacy. They bypass the client's engine, which might hold them back
  // itself.
  std::vector<Json> frames{Json{{"t", "mouse_move"}, {"x", 0.5}, {"y", 0.5}},
                           Json{{"t", "key_down"}, {"code", 4}, {"mods", Json::array()}},
                           Json{{"t", "key_combo"}, {"name", "ctrl_alt_del"}}, Json{{"t", "privacy"}, {"on", true}}};
  for (const Json& m : frames) {
    hostControl().inject(host.encryptFromPeer(m));
    relay();
  }
  // Exactly one call when allowed, so a frame acted on twice fails too.
  const int expected = c.acts ? 1 : 0;
  for (const char* method : {"mouseMove", "key", "keyCombo", "setPrivacyScreen"}) {
    EXPECT_EQ(host.native->count(method), expected) << method;
  }
  EXPECT_EQ(host.engine->privacyOn(), c.acts);
}

INSTANTIATE_TEST_SUITE_P(Rights, TwoEnginesRightsTest,
                         ::testing::Values(RightsCase{{SessionRight::control}, true},
                                           RightsCase{{SessionRight::clipboard}, false}));

TEST_F(TwoEnginesTest, SelectScreenFromTheClientSwitchesTheHostsCaptureRegion) {
  // Set before connecting, because the host reports its screens while the session is being set up.
  host.native->answers["listScreens"] = rt::MethodResult::success(twoMonitors());
  connectBoth({SessionRight::control});
  EXPECT_EQ(client.engine->screens().size(), 2u) << "the host's screens reached the client";
  client.engine->selectScreen(1);
  relay();
  EXPECT_EQ(host.engine->screenIndex(), 1);
  ASSERT_FALSE(host.stack->displayRequests.empty());
  // The last request is the one made for the new screen; earlier ones belong to the start of the
  // session.
  const auto& region = host.stack->displayRequests.back().region;
  ASSERT_TRUE(region);
  // Position and size of the second entry in twoMonitors().
  EXPECT_EQ(region->x, 960);
  EXPECT_EQ(region->width, 1280);
  EXPECT_EQ(region->height, 720);
}

TEST_F(TwoEnginesTest, QualityFromTheClientChangesTheHostsSenderParameters) {
  connectBoth({SessionRight::control});
  client.engine->setQuality(QualityMode::fluid);
  relay();
  EXPECT_EQ(host.engine->quality(), QualityMode::fluid);
  // Read again after the relay, as the parameters are a snapshot and not a live view.
  auto params = host.stack->pc().addedSenders.at(0)->parameters();
  ASSERT_FALSE(params.encodings.empty());
  EXPECT_EQ(params.encodings[0].maxBitrate, 8'000'000);
}

class TwoEnginesLinkTest : public TwoEnginesTest, public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(TwoEnginesLinkTest, ALinkRequestIsAnsweredWithTheHostsTokenOrRefused) {
  std::optional<std::string> hostAnswer = GetParam();
  std::string askedFor;
  // Set before connectBoth, which copies it into the host's parameters. It refers to the local
  // askedFor, so it may only be called while this test body runs.
  hostToken = [hostAnswer, &askedFor](std::string req) {
    askedFor = req;
    return tokenOf(hostAnswer);
  };
  connectBoth({SessionRight::control});
  auto request = client.engine->requestLinkToken();
  relay();
  ASSERT_TRUE(request.done()) << "answered before the 10 s limit";
  // A start value that neither case returns, so a result that was never written cannot pass for a
  // refusal, which is nullopt.
  std::optional<std::string> got = std::string("unset");
  // A coroutine is needed to await the task. Since the task is done, it finishes at once and got
  // is filled right after the call.
  auto read = [](Task<std::optional<std::string>>& t, std::optional<std::string>& out) -> Task<void> {
    out = co_await std::move(t);
  };
  auto reading = read(request, got);
  EXPECT_EQ(got, hostAnswer);
  // Client and host know the session by the same request id.
  EXPECT_EQ(askedFor, host.engine->requestId()) << "the code is asked for this session";
}

// The second value is a host without a token to give, which reaches the client as nullopt.
INSTANTIATE_TEST_SUITE_P(Answers, TwoEnginesLinkTest,
                         ::testing::Values(std::optional<std::string>("device-token-1"), std::optional<std::string>()));

// The host's screen reaches the client as a video track.
void showHostVideo(SessionTestRig& client) {
  // Recording needs a stream on show, and the joined fakes carry no media, so the recording tests
  // call this after connecting.
  auto track = std::make_shared<test::FakeMediaTrack>("v", webrtc::TrackKind::video, client.stack->calls);
  auto stream = std::make_shared<test::FakeMediaStream>("s", std::vector<std::shared_ptr<webrtc::MediaTrack>>{track},
                                                        client.stack->calls);
  client.stack->pc().tracksAdded().emit(webrtc::TrackEvent{track, {stream}});
}

// Reads the result of a task that is already done. The inner coroutine moves from it, so each task
// can be passed here only once. nullopt means success, a string is the error.
std::optional<std::string> answerOf(Task<std::optional<std::string>>& t) {
  EXPECT_TRUE(t.done());
  auto self = [](Task<std::optional<std::string>>& task) -> Task<std::optional<std::string>> {
    co_return co_await std::move(task);
  };
  auto r = self(t);
  return r.await_resume();
}

TEST_F(TwoEnginesTest, RecordingTellsTheHostFromTheStartToTheEndAndKeepsTheFiles) {
  connectBoth({SessionRight::control, SessionRight::record});
  showHostVideo(client);
  std::vector<std::string> hostEvents;
  // sub has to stay in scope, since the listener is tied to the subscription. It is added after
  // connecting, so only events from the recording are collected.
  auto sub = host.engine->events().listen([&](SessionEvent e) { hostEvents.emplace_back(sessionEventName(e)); });
  auto recorder = std::make_shared<test::FakeMediaRecorder>();
  // Handed out once, for the next recording; every further recording needs its own.
  client.stack->nextRecorder = recorder;

  auto on = client.engine->toggleRecording("/downloads/vexel-1.mp4");
  relay();
  EXPECT_EQ(answerOf(on), std::nullopt);
  EXPECT_EQ(recorder->started, std::vector<std::string>{"/downloads/vexel-1.mp4"});
  ASSERT_EQ(client.stack->recorderStreams.size(), 1u);
  EXPECT_TRUE(client.stack->recorderStreams[0]) << "the recorder got the stream shown";
  EXPECT_TRUE(client.engine->recording());
  EXPECT_TRUE(host.engine->remoteRecording());
  EXPECT_EQ(client.engine->recordedFiles(), std::vector<std::string>{"/downloads/vexel-1.mp4"});

  // The same call stops a running recording. The path given here is not used, so only the first
  // file is listed at the end.
  auto off = client.engine->toggleRecording("/downloads/vexel-2.mp4");
  relay();
  EXPECT_EQ(answerOf(off), std::nullopt);
  EXPECT_EQ(recorder->stops, 1);
  EXPECT_FALSE(client.engine->recording());
  EXPECT_FALSE(host.engine->remoteRecording());
  EXPECT_EQ(hostEvents, (std::vector<std::string>{"recording_on", "recording_off"}));
  // Stays true after the recording has stopped, on both sides, unlike recording() and
  // remoteRecording().
  EXPECT_TRUE(client.engine->wasRecorded());
  EXPECT_TRUE(host.engine->wasRecorded());
  EXPECT_EQ(client.engine->recordedFiles(), std::vector<std::string>{"/downloads/vexel-1.mp4"});
}

TEST_F(TwoEnginesTest, ARecorderThatFailsStopsTheRecordingTellsTheHostAndKeepsTheReason) {
  connectBoth({SessionRight::record});
  showHostVideo(client);
  std::vector<SessionEvent> clientEvents;
  auto sub = client.engine->events().listen([&](SessionEvent e) { clientEvents.push_back(e); });

  // A recorder that cannot open its file: the host's mark goes up and down.
  auto refusing = std::make_shared<test::FakeMediaRecorder>();
  refusing->startError = "not_writable";
  client.stack->nextRecorder = refusing;
  auto refused = client.engine->toggleRecording("/ro/vexel-1.mp4");
  relay();
  // The reason comes back as the result of the call. No event is raised for it, as the list of
  // events checked further down holds only the later failure.
  EXPECT_EQ(answerOf(refused), std::string("not_writable"));
  EXPECT_FALSE(client.engine->recording());
  EXPECT_FALSE(host.engine->remoteRecording());

  auto recorder = std::make_shared<test::FakeMediaRecorder>();
  client.stack->nextRecorder = recorder;
  auto on = client.engine->toggleRecording("/downloads/vexel-2.mp4");
  relay();
  ASSERT_EQ(answerOf(on), std::nullopt);
  ASSERT_TRUE(host.engine->remoteRecording());
  // Fails in the middle of a running recording, when no call is waiting for a result. The reason
  // is therefore kept in recordingFailure() and announced by an event.
  recorder->fail("disk_full");
  relay();
  EXPECT_FALSE(client.engine->recording());
  EXPECT_EQ(client.engine->recordingFailure(), std::string("disk_full"));
  EXPECT_EQ(clientEvents, std::vector<SessionEvent>{SessionEvent::recordingFailed});
  EXPECT_FALSE(host.engine->remoteRecording());
  // The file that broke off is listed because it had been started; the one that could not be
  // opened is not.
  EXPECT_EQ(client.engine->recordedFiles(), std::vector<std::string>{"/downloads/vexel-2.mp4"});
  // A failed recording must not take the session down with it.
  EXPECT_EQ(client.engine->phase(), SessionPhase::connected);

  // Without a recorder for the video (a stack that cannot record).
  auto unsupported = client.engine->toggleRecording("/downloads/vexel-3.mp4");
  relay();
  EXPECT_EQ(answerOf(unsupported), std::string("unsupported_platform"));
}

TEST_F(TwoEnginesTest, EndingTheSessionFinishesARunningRecording) {
  connectBoth({SessionRight::record});
  showHostVideo(client);
  auto recorder = std::make_shared<test::FakeMediaRecorder>();
  client.stack->nextRecorder = recorder;
  auto on = client.engine->toggleRecording("/downloads/vexel-1.mp4");
  relay();
  ASSERT_EQ(answerOf(on), std::nullopt);
  // The recording is still running and nobody toggles it off, so ending the session has to stop
  // the recorder itself, exactly once, and keep the file in the list.
  auto end = client.engine->end("ended_by_client");
  relay();
  EXPECT_EQ(recorder->stops, 1);
  EXPECT_FALSE(client.engine->recording());
  EXPECT_EQ(client.engine->recordedFiles(), std::vector<std::string>{"/downloads/vexel-1.mp4"});
}

}  // namespace
}  // namespace vx
