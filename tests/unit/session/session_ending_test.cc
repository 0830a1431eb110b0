// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "base/virtual_scheduler.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using test::SessionTestRig;
using S = webrtc::PeerConnectionState;

class EndingTest : public ::testing::Test {
 protected:
  // Declared before the rig, which is constructed from it and so must also be destroyed before it.
  ScopedVirtualScheduler sched;
  SessionTestRig rig{*sched, SessionRole::host};
  std::shared_ptr<test::FakeDataChannel> peerControl;

  // A connected host session with control, files and stats channels open.
  void connect(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files}) {
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    // The task goes into a member so that its handle lives through the whole test, not just
    // through connect().
    task = engine->startAsHost(rig.incoming(rights), rights);
    rig.settle();
    auto& pc = rig.stack->pc();
    peerControl = pc.announce("control");
    pc.announce("files");
    pc.announce("stats");
    pc.setState(S::connected);
    rig.settle();
    // An ASSERT_ macro needs a void function, and when it fails it leaves connect() only, not the
    // test that called it.
    ASSERT_EQ(engine->phase(), SessionPhase::connected);
  }

  Task<void> task;
};

TEST_F(EndingTest, EndSendsTheControlEndThenByeAndCleansUp) {
  connect();
  auto done = rig.engine->end("ended_by_host");
  rig.settle();
  ASSERT_TRUE(done.done());
  EXPECT_EQ(rig.engine->phase(), SessionPhase::ended);
  EXPECT_EQ(rig.engine->reason(), "ended_by_host");
  ASSERT_TRUE(rig.engine->endedAt());
  auto ends = rig.controlMessages(*rig.stack->pc().channel("control"), "end");
  ASSERT_EQ(ends.size(), 1u);
  // Whole-object equality: an additional field in the control message would fail this, while the
  // bye below is checked field by field.
  EXPECT_EQ(ends[0], (Json{{"t", "end"}, {"reason", "ended_by_host"}}));
  auto byes = rig.sent("bye");
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0]["req"], rig.engine->requestId());
  EXPECT_EQ(byes[0]["to"], SessionTestRig::kRemoteId);
  EXPECT_EQ(byes[0]["reason"], "ended_by_host");
  EXPECT_TRUE(rig.stack->pc().closed);
}

TEST_F(EndingTest, EndWithoutNotifyingSendsNothingToThePeer) {
  connect();
  // The false argument suppresses both notices, the "end" on the control channel and the bye over
  // signaling; the phase still becomes ended.
  auto done = rig.engine->end("network", false);
  rig.settle();
  EXPECT_EQ(rig.engine->phase(), SessionPhase::ended);
  EXPECT_TRUE(rig.controlMessages(*rig.stack->pc().channel("control"), "end").empty());
  EXPECT_TRUE(rig.sent("bye").empty());
}

TEST_F(EndingTest, EndAfterAFailureOrASecondEndDoesNothing) {
  connect();
  // An error carrying this session's request id fails it, and the error code becomes the reason.
  rig.deliver(ErrorMessage("internal", "", 0, rig.engine->requestId()));
  ASSERT_EQ(rig.engine->phase(), SessionPhase::failed);
  auto endedAt = rig.engine->endedAt();
  // Moves the clock so that a rewritten end time would differ from the saved one; at an unchanged
  // time the comparison below could not tell them apart.
  sched->advance(std::chrono::seconds(2));
  auto done = rig.engine->end("ended_by_host");
  rig.settle();
  EXPECT_EQ(rig.engine->phase(), SessionPhase::failed);
  EXPECT_EQ(rig.engine->reason(), "internal");
  EXPECT_EQ(rig.engine->endedAt(), endedAt);
  EXPECT_TRUE(rig.sent("bye").empty());
  EXPECT_TRUE(rig.controlMessages(*rig.stack->pc().channel("control"), "end").empty());

  SessionTestRig other(*sched, SessionRole::host);
  other.registerSignaling();
  auto engine = other.makeEngine();
  auto start = engine->startAsHost(other.incoming({}), {});
  other.settle();
  auto first = engine->end("ended_by_host");
  // Both calls are made before any settle(), so the second must respect the first without the
  // queue having been run: the first reason stays and one bye goes out.
  auto second = engine->end("ended_by_client");
  other.settle();
  EXPECT_EQ(engine->reason(), "ended_by_host");
  EXPECT_EQ(other.sent("bye").size(), 1u);
}

TEST_F(EndingTest, CleanUpReleasesEverythingInOrder) {
  connect({SessionRight::control, SessionRight::files, SessionRight::audio});
  // The client's camera reaches the host as a remote track.
  auto& pc = rig.stack->pc();
  // The fake track and stream write to the same call log as the host's resources, so stopping or
  // disposing them would show up as an extra entry below.
  auto camTrack = std::make_shared<test::FakeMediaTrack>("remote-cam", webrtc::TrackKind::video, rig.stack->calls);
  auto camStream = std::make_shared<test::FakeMediaStream>(
      "remote-cam-stream", std::vector<std::shared_ptr<webrtc::MediaTrack>>{camTrack}, rig.stack->calls);
  pc.tracksAdded().emit(webrtc::TrackEvent{camTrack, {camStream}});
  rig.settle();
  ASSERT_NE(rig.engine->cameraRenderer(), nullptr);
  auto files = rig.engine->files();
  ASSERT_NE(files, nullptr);
  // Starts false and is set only when the control channel reports closed, so the final check also
  // fails if that event never comes.
  bool filesDisposedBeforeChannels = false;
  auto watch = pc.channel("control")->stateChanges().listen([&](webrtc::DataChannelState s) {
    if (s == webrtc::DataChannelState::closed) filesDisposedBeforeChannels = files->disposed();
  });
  // Drops the entries from connecting, so the log compared below holds the clean-up alone.
  rig.stack->calls->clear();

  auto done = rig.engine->end("ended_by_host", false);
  rig.settle();
  ASSERT_TRUE(done.done());

  // Compared as a whole, so a missing, extra or reordered call fails: input is released and
  // blocked first, then the capture stops, then the channels close, and the peer connection goes
  // last.
  std::vector<std::string> expected{
      "injector.releaseAll",       "injector.blockInput",     "track.stop screen-video-1",
      "track.stop screen-audio-1", "stream.dispose screen-1", "channel.close control",
      "channel.close files",       "channel.close stats",     "pc.close",
  };
  EXPECT_EQ(*rig.stack->calls, expected);
  EXPECT_TRUE(filesDisposedBeforeChannels);
  EXPECT_EQ(std::static_pointer_cast<test::FakeVideoRenderer>(rig.engine->cameraRenderer())->stream, nullptr);
  EXPECT_TRUE(camTrack->stopped() == false) << "the client's track is the client's to stop";

  // Nothing runs any more: no statistics, no channel traffic.
  int requests = pc.statsRequests;
  // Five virtual seconds give a repeating statistics timer the chance to fire; the request count
  // must stay where it was.
  sched->advance(std::chrono::seconds(5));
  rig.settle();
  EXPECT_EQ(pc.statsRequests, requests);
}

TEST_F(EndingTest, DisposeFreezesThePhaseAndCleansUp) {
  connect();
  int notified = 0;
  auto sub = rig.engine->observe([&] { ++notified; });
  rig.engine->dispose();
  rig.settle();
  EXPECT_TRUE(rig.stack->pc().closed);
  // After dispose(), neither a failed connection nor a bye for this very request may move the
  // phase or reach the observer.
  rig.stack->pc().setState(S::failed);
  rig.deliver(ByeMessage{rig.engine->requestId(), SessionTestRig::kLocalId, "network"});
  EXPECT_EQ(rig.engine->phase(), SessionPhase::connected) << "the phase no longer changes";
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(std::static_pointer_cast<test::FakeVideoRenderer>(rig.engine->screenRenderer())->disposed);
  rig.engine->dispose();  // a second call does nothing
}

}  // namespace
}  // namespace vx
