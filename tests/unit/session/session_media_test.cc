// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;

// Two monitors side by side: the first covers x 0 to 959, so the second starts at x 960. They
// differ in size too, which lets a capture region show which one was used.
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

// Reads a finished task's result through a small coroutine, since a test body cannot co_await. The
// task is moved from, so call this once per task and only after settle().
template <typename T>
T resultOf(Task<T>& task) {
  // EXPECT rather than ASSERT, because an ASSERT_ macro cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(task.done());
  struct Get {
    static Task<T> run(Task<T>& t) { co_return co_await std::move(t); }
  };
  auto g = Get::run(task);
  return g.await_resume();
}

// A host engine started with two monitors and a given right set.
class HostMediaTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::host};

  void start(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::audio}) {
    // Must be set before the start, because the engine asks for the screen list while starting.
    rig.native->answers["listScreens"] = rt::MethodResult::success(twoMonitors());
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    task = engine->startAsHost(rig.incoming(rights), rights);
    rig.settle();
    ASSERT_TRUE(task.done());
  }
  test::FakePeerConnection& pc() { return rig.stack->pc(); }
  Task<void> task;
};

TEST_F(HostMediaTest, CapturesTheSelectedMonitorsRectangleAndAlignsTheInjector) {
  start();
  ASSERT_EQ(rig.stack->displayRequests.size(), 1u);
  const auto& o = rig.stack->displayRequests[0];
  ASSERT_TRUE(o.region);
  EXPECT_EQ(o.region->x, 0);
  EXPECT_EQ(o.region->width, 960);
  EXPECT_EQ(o.region->height, 1080);
  EXPECT_EQ(o.frameRate, 30);
  EXPECT_TRUE(o.audio);
  EXPECT_EQ(rig.engine->screens().size(), 2u);
  ASSERT_EQ(rig.native->count("selectScreen"), 1);
  // Other native calls are recorded as well, so the single selectScreen is searched for; its index
  // has to match the captured monitor, or input would land on the other screen.
  for (const auto& [method, args] : rig.native->calls) {
    if (method == "selectScreen") EXPECT_EQ(std::get<std::int64_t>(args.find("index")->storage()), 0);
  }
}

TEST_F(HostMediaTest, TheHostsSoundIsCapturedOnlyWithTheAudioRight) {
  struct Case {
    std::vector<SessionRight> rights;
    bool audio;
  };
  for (const Case& c : {Case{{SessionRight::control, SessionRight::audio}, true},
                        Case{{SessionRight::control, SessionRight::files}, false}, Case{{}, false}}) {
    // A new rig for each case, so every engine's requests and senders are counted from zero.
    SessionTestRig fresh{*sched, SessionRole::host};
    fresh.registerSignaling();
    auto engine = fresh.makeEngine();
    auto started = engine->startAsHost(fresh.incoming(c.rights), c.rights);
    fresh.settle();
    ASSERT_EQ(fresh.stack->displayRequests.size(), 1u) << joinRightNames(c.rights);
    EXPECT_EQ(fresh.stack->displayRequests[0].audio, c.audio) << joinRightNames(c.rights);
    // The request flag is not enough: the senders are searched too, to show that a sound track
    // really was, or was not, added to the connection.
    bool audioTrack = false;
    for (const auto& sender : fresh.stack->pc().addedSenders)
      audioTrack = audioTrack || sender->track()->kind() == webrtc::TrackKind::audio;
    EXPECT_EQ(audioTrack, c.audio) << joinRightNames(c.rights);
    // All the cases share one scheduler, so each engine is disposed and its remaining work run
    // before its rig goes away.
    engine->dispose();
    fresh.settle();
  }
}

TEST_F(HostMediaTest, SwitchingScreensReplacesTheVideoTrackWithTheNewMonitorsCapture) {
  start();
  // The host adds the screen video first and the sound second, and the indexes rely on that.
  auto videoSender = pc().addedSenders[0];
  auto audioSender = pc().addedSenders[1];
  // Taken before the switch, because afterwards the sender no longer leads to the old track.
  auto oldVideo = std::static_pointer_cast<test::FakeMediaTrack>(videoSender->track());
  int notified = 0;
  auto sub = rig.engine->observe([&] { ++notified; });

  auto t = rig.engine->switchScreen(1);
  rig.settle();
  ASSERT_TRUE(t.done());
  EXPECT_EQ(rig.engine->screenIndex(), 1);
  ASSERT_EQ(rig.stack->displayRequests.size(), 2u);
  const auto& o = rig.stack->displayRequests[1];
  ASSERT_TRUE(o.region);
  EXPECT_EQ(o.region->x, 960);
  EXPECT_EQ(o.region->y, 0);
  EXPECT_EQ(o.region->width, 1280);
  EXPECT_EQ(o.region->height, 720);
  // The second capture asks for no sound: the existing audio sender keeps its track, as the empty
  // replacedWith below confirms.
  EXPECT_FALSE(o.audio);
  ASSERT_EQ(videoSender->replacedWith.size(), 1u);
  EXPECT_EQ(videoSender->replacedWith[0]->id(), "screen-video-2");
  EXPECT_TRUE(audioSender->replacedWith.empty());
  EXPECT_TRUE(oldVideo->stopped());
  EXPECT_EQ(pc().offersCreated + pc().answersCreated, 0) << "no renegotiation";
  // Relies on selectScreen being the last native call of the switch.
  EXPECT_EQ(std::get<std::int64_t>(rig.native->calls.back().second.find("index")->storage()), 1);
  // At least one setting from the start and one more after the replacement.
  EXPECT_GE(videoSender->setParametersCount, 2) << "quality applied after the switch";
  EXPECT_EQ(notified, 1);
}

TEST_F(HostMediaTest, SelectingTheCurrentOrAMissingScreenChangesNothing) {
  start();
  // With monitors 0 and 1, index 0 is already selected and -1, 2 and 99 lie outside the list. None
  // may cause a new capture or move the injector.
  for (std::int64_t index : {0, -1, 2, 99}) {
    auto t = rig.engine->switchScreen(index);
    rig.settle();
    EXPECT_EQ(rig.engine->screenIndex(), 0) << index;
  }
  EXPECT_EQ(rig.stack->displayRequests.size(), 1u);
  EXPECT_EQ(rig.native->count("selectScreen"), 1) << "only the alignment at capture";
}

TEST_F(HostMediaTest, AFailedSwitchKeepsTheOldMonitorForVideoAndInput) {
  test::LogCapture logs;
  rig.stack->displayMediaError = "monitor gone";
  // Lets the first capture through, so the start succeeds and the error hits the switch.
  rig.stack->displayMediaErrorAfter = 1;
  start();
  auto t = rig.engine->switchScreen(1);
  rig.settle();
  EXPECT_TRUE(logs.contains("switch screen failed: monitor gone"));
  EXPECT_EQ(rig.engine->screenIndex(), 0);
  EXPECT_TRUE(pc().addedSenders[0]->replacedWith.empty());
  // Whether or not the injector was moved during the attempt, the last selection it received must
  // be monitor 0, the one still being shown.
  const auto& last = rig.native->calls.back();
  EXPECT_EQ(last.first, "selectScreen");
  EXPECT_EQ(std::get<std::int64_t>(last.second.find("index")->storage()), 0);
}

TEST_F(HostMediaTest, QualityModesSetEveryVideoEncoding) {
  struct Case {
    QualityMode mode;
    std::int64_t maxBitrate, minBitrate;
    double fps, scale;
  } cases[] = {
      {QualityMode::fluid, 8'000'000, 1'000'000, 60, 1.5},
      {QualityMode::balanced, 12'000'000, 2'000'000, 30, 1.0},
      {QualityMode::quality, 25'000'000, 2'500'000, 30, 1.0},
  };
  start();
  // A second video sender with three encodings (a simulcast-like sender).
  pc().encodingsPerSender = 3;
  auto extra = std::make_shared<test::FakeMediaTrack>("extra", webrtc::TrackKind::video, rig.stack->calls);
  auto add = pc().addTrack(extra, nullptr);
  // The modes run one after another on the same senders, so each must overwrite all four values
  // left by the one before.
  for (const auto& c : cases) {
    auto t = rig.engine->applyQuality(c.mode);
    rig.settle();
    for (const auto& sender : pc().addedSenders) {
      auto params = sender->parameters();
      if (sender->track()->kind() == webrtc::TrackKind::audio) {
        EXPECT_FALSE(params.encodings[0].maxBitrate) << "audio senders are left alone";
        continue;
      }
      for (const auto& e : params.encodings) {
        EXPECT_EQ(e.maxBitrate, c.maxBitrate);
        EXPECT_EQ(e.minBitrate, c.minBitrate);
        EXPECT_EQ(e.maxFramerate, c.fps);
        EXPECT_EQ(e.scaleResolutionDownBy, c.scale);
      }
    }
  }
}

TEST_F(HostMediaTest, RejectedEncoderParametersAreLoggedAndStopTheRest) {
  test::LogCapture logs;
  start();
  // Set only after the start, so the quality applied there is not affected and the next call is
  // the one that fails.
  pc().addedSenders[0]->setParametersError = "encoder busy";
  auto extra = std::make_shared<test::FakeMediaTrack>("extra", webrtc::TrackKind::video, rig.stack->calls);
  auto add = pc().addTrack(extra, nullptr);
  auto t = rig.engine->applyQuality(QualityMode::fluid);
  rig.settle();
  EXPECT_TRUE(logs.contains("setParameters failed: encoder busy"));
  // The extra sender comes after the failing one; a count of 0 shows that the loop stopped instead
  // of skipping ahead.
  EXPECT_EQ(pc().addedSenders.back()->setParametersCount, 0);
}

TEST_F(HostMediaTest, WithoutTheControlRightTheStackDrawsTheCursorAndNoCursorIsPolled) {
  // An image is ready to be served, so a count of 0 means the engine never asked, not that there
  // was nothing to get.
  rig.native->answers["cursorImage"] = rt::MethodResult::success(rt::Map{{"serial", 1}});
  start({SessionRight::files});
  EXPECT_TRUE(rig.stack->displayRequests[0].drawCursor);
  EXPECT_EQ(rig.native->count("cursorImage"), 0);
  // A full virtual second gives a repeating cursor poll time to show itself.
  sched->advance(std::chrono::seconds(1));
  rig.settle();
  EXPECT_EQ(rig.native->count("cursorImage"), 0);
}

TEST_F(HostMediaTest, WithoutAScreenListTheDesktopSourcesStandIn) {
  test::LogCapture logs;
  // The fake refuses desktop sources by default, so that error is cleared before the sources are
  // supplied.
  rig.stack->desktopSourcesError.reset();
  rig.stack->sources = {{"src-a", "Screen A"}, {"src-b", "Screen B"}};
  rig.registerSignaling();
  auto engine = rig.makeEngine();
  task = engine->startAsHost(rig.incoming({}), {});
  rig.settle();
  ASSERT_EQ(engine->screens().size(), 2u);
  EXPECT_EQ(engine->screens()[1], (ScreenInfo{1, "Screen B", 0, 0, false, std::string("src-b")}));
  EXPECT_TRUE(engine->screens()[0].primary);
  auto t = engine->switchScreen(1);
  rig.settle();
  ASSERT_EQ(rig.stack->displayRequests.size(), 2u);
  // With no size there is no rectangle to cut out, so the capture goes by source id. It asks for
  // 60 frames, where the region capture above asks for 30.
  EXPECT_EQ(rig.stack->displayRequests[1].sourceId, "src-b");
  EXPECT_EQ(rig.stack->displayRequests[1].frameRate, 60);
  EXPECT_FALSE(logs.contains("desktopCapturer unavailable"));
}

TEST_F(HostMediaTest, AnUnavailableDesktopCapturerIsLoggedAndTheCaptureStillRuns) {
  test::LogCapture logs;
  // This rig keeps its defaults, so neither a native screen list nor desktop sources are
  // available.
  SessionTestRig other(*sched, SessionRole::host);
  other.registerSignaling();
  auto engine = other.makeEngine();
  auto t = engine->startAsHost(other.incoming({}), {});
  other.settle();
  EXPECT_TRUE(logs.contains("desktopCapturer unavailable: no desktop capturer"));
  EXPECT_TRUE(engine->screens().empty());
  ASSERT_EQ(other.stack->displayRequests.size(), 1u);
  // With an empty screen list the request carries no region, and the client is still accepted.
  EXPECT_FALSE(other.stack->displayRequests[0].region);
  EXPECT_EQ(other.sent("answer").at(0)["accepted"], true);
}

TEST_F(HostMediaTest, TheHostHasNoCameraToToggle) {
  start();
  auto t = rig.engine->toggleCamera();
  rig.settle();
  // A host that has started gets the same code as a client engine that has not.
  EXPECT_EQ(resultOf(t), "not_connected");
}

class ClientMediaTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::client};

  void connect(std::vector<SessionRight> rights) {
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    task = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", rights);
    rig.settle();
    // The answer must carry the engine's own request id, so it is built only after the start. It
    // echoes the rights and supplies the host's public key.
    rig.deliver(AnswerMessage{engine->requestId(), true, rights, std::nullopt, rig.remoteKeys.publicKeyBase64()});
  }
  Task<void> task;
};

TEST_F(ClientMediaTest, ACameraToggledOnThenOffRenegotiatesTwice) {
  connect({SessionRight::control});
  auto& pc = rig.stack->pc();
  // Connecting may already have sent session descriptions, so the toggles are counted from this
  // baseline.
  std::size_t sdps = rig.sent("sdp").size();
  auto on = rig.engine->toggleCamera();
  rig.settle();
  EXPECT_EQ(resultOf(on), std::nullopt);
  EXPECT_TRUE(rig.engine->cameraOn());
  ASSERT_EQ(rig.stack->userRequests.size(), 1u);
  EXPECT_TRUE(rig.stack->userRequests[0].video);
  EXPECT_FALSE(rig.stack->userRequests[0].audio);
  EXPECT_EQ(rig.stack->userRequests[0].width, 640);
  EXPECT_EQ(rig.stack->userRequests[0].frameRate, 24);
  ASSERT_EQ(pc.addedSenders.size(), 1u);

  auto off = rig.engine->toggleCamera();
  rig.settle();
  EXPECT_EQ(resultOf(off), std::nullopt);
  EXPECT_FALSE(rig.engine->cameraOn());
  ASSERT_EQ(pc.removedSenders.size(), 1u);
  EXPECT_EQ(pc.removedSenders[0], pc.addedSenders[0]);
  // Switching off does more than remove the sender: the captured stream is disposed as well.
  EXPECT_TRUE(rig.stack->userStreams[0]->disposed());
  // One more description for each toggle, with no answer from the host delivered in between.
  EXPECT_EQ(rig.sent("sdp").size(), sdps + 2);
}

TEST_F(ClientMediaTest, CameraAndMicrophoneFailuresAnswerWithCodes) {
  test::LogCapture logs;
  // Created but never started, which is the state that not_connected reports.
  auto engine = SessionEngine::create(rig.params());
  auto before = engine->toggleMicrophone();
  rig.settle();
  EXPECT_EQ(resultOf(before), "not_connected");

  connect({SessionRight::control});
  // The capture succeeds but its stream has no tracks. That counts as a missing device, with one
  // code for the camera and another for the microphone.
  rig.stack->userMediaHasTracks = false;
  auto noCam = rig.engine->toggleCamera();
  auto noMic = rig.engine->toggleMicrophone();
  rig.settle();
  EXPECT_EQ(resultOf(noCam), "no_camera");
  EXPECT_EQ(resultOf(noMic), "no_microphone");

  // Now the capture itself fails, which gives media_failed and a log line instead of the
  // missing-device code.
  rig.stack->userMediaError = "device busy";
  auto failed = rig.engine->toggleMicrophone();
  rig.settle();
  EXPECT_EQ(resultOf(failed), "media_failed");
  EXPECT_TRUE(logs.contains("microphone toggle failed: device busy"));
  EXPECT_FALSE(rig.engine->micOn());
}

TEST_F(ClientMediaTest, RecordingAnswers) {
  struct Case {
    std::vector<SessionRight> rights;
    bool video;
    const char* expected;
  } cases[] = {
      {{SessionRight::control}, false, "not_allowed"},
      {{SessionRight::control}, true, "not_allowed"},
      {{SessionRight::record}, false, "no_video"},
      {{SessionRight::record}, true, "unsupported_platform"},
  };
  for (const auto& c : cases) {
    SessionTestRig r(*sched, SessionRole::client);
    r.registerSignaling();
    auto engine = r.makeEngine();
    auto start = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", c.rights);
    r.settle();
    r.deliver(AnswerMessage{engine->requestId(), true, c.rights, std::nullopt, r.remoteKeys.publicKeyBase64()});
    if (c.video) {
      auto track = std::make_shared<test::FakeMediaTrack>("v", webrtc::TrackKind::video, r.stack->calls);
      auto stream = std::make_shared<test::FakeMediaStream>(
          "s", std::vector<std::shared_ptr<webrtc::MediaTrack>>{track}, r.stack->calls);
      // A remote video track with its stream is what the engine counts as having video; the
      // renderer check confirms that it was taken as the screen.
      r.stack->pc().tracksAdded().emit(webrtc::TrackEvent{track, {stream}});
      EXPECT_EQ(std::static_pointer_cast<test::FakeVideoRenderer>(engine->screenRenderer())->stream, stream);
    }
    auto t = engine->toggleRecording("/tmp/x.mp4");
    r.settle();
    EXPECT_EQ(resultOf(t), c.expected);
    // Every row ends in an error code, so recording must stay off in all of them.
    EXPECT_FALSE(engine->recording());
  }
}

}  // namespace
}  // namespace vx
