// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_test_rig.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::SessionTestRig;
using S = webrtc::PeerConnectionState;

// A connected session of either role with every channel open.
class TimersTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: the rig is built on this scheduler and must not outlive
  // it.
  ScopedVirtualScheduler sched;
  std::unique_ptr<SessionTestRig> rig;

  // Opens all three channels before the peer connection reports connected. The host waits for the
  // peer to announce them, while the client's channels exist after its start and only change
  // state. A failed ASSERT in here leaves this helper only, not the test that called it.
  void connect(SessionRole role, std::vector<SessionRight> rights) {
    rig = std::make_unique<SessionTestRig>(*sched, role);
    rig->registerSignaling();
    auto engine = rig->makeEngine();
    if (role == SessionRole::host) {
      task = engine->startAsHost(rig->incoming(rights), rights);
      rig->settle();
      for (const char* label : {"control", "files", "stats"}) rig->stack->pc().announce(label);
    } else {
      task = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", rights);
      rig->settle();
      rig->deliver(AnswerMessage{engine->requestId(), true, rights, std::nullopt, rig->remoteKeys.publicKeyBase64()});
      for (const char* label : {"control", "files", "stats"})
        rig->stack->pc().channel(label)->setState(webrtc::DataChannelState::open);
    }
    rig->stack->pc().setState(S::connected);
    rig->settle();
    ASSERT_EQ(engine->phase(), SessionPhase::connected);
  }
  // Advances virtual time and then lets the work that became due finish, so the caller can check
  // results at once.
  void tick(milliseconds d) {
    sched->advance(d);
    rig->settle();
  }
  std::vector<Json> control(const std::string& type) {
    return rig->controlMessages(*rig->stack->pc().channel("control"), type);
  }
  Task<void> task;
};

TEST_F(TimersTest, TheHostSendsItsMeasurementsOnTheStatsChannelEverySecond) {
  connect(SessionRole::host, {SessionRight::control});
  auto& pc = rig->stack->pc();
  // The first tick sees 0 bytes sent and serves as the baseline; the second sees 250,000 one
  // second later, which is 2000 kbps.
  pc.stats = {webrtc::StatsReport{
      "OUT",
      "outbound-rtp",
      {{"kind", "video"}, {"bytesSent", 0}, {"framesPerSecond", 30}, {"frameWidth", 1920}, {"frameHeight", 1080}}}};
  tick(seconds(1));
  pc.stats[0].values["bytesSent"] = 250'000;
  tick(seconds(1));
  EXPECT_EQ(rig->engine->stats().kbps, 2000);
  EXPECT_EQ(rig->engine->stats().width, 1920);
  auto sent = rig->controlMessages(*pc.channel("stats"), "");
  ASSERT_EQ(sent.size(), 2u);
  // Compared as text, so the order of the keys is part of the check. No candidate pair is
  // reported, hence a round trip of 0.
  EXPECT_EQ(sent[1].dump(), R"({"fps":30,"kbps":2000,"w":1920,"h":1080,"rtt":0})");
}

TEST_F(TimersTest, TheHostsVideoFollowsTheClientsFeedbackDownAndBackUp) {
  connect(SessionRole::host, {SessionRight::control});
  auto& pc = rig->stack->pc();
  double sent = 0;
  // Captures sent by reference, so each call reports the byte total as it stands at that moment.
  auto report = [&](double loss) {
    pc.stats = {webrtc::StatsReport{"OUT", "outbound-rtp", {{"kind", "video"}, {"bytesSent", sent}}},
                webrtc::StatsReport{
                    "RIN", "remote-inbound-rtp", {{"kind", "video"}, {"fractionLost", loss}, {"roundTripTime", 0.04}}}};
  };
  // Reads the parameters afresh on every call, because the engine changes them while the test
  // runs.
  auto video = [&]() -> webrtc::RtpEncoding {
    for (const auto& s : pc.addedSenders)
      if (s->track()->kind() == webrtc::TrackKind::video) return s->parameters().encodings.at(0);
    throw std::runtime_error("no video sender");
  };
  ASSERT_EQ(video().maxBitrate, 12'000'000);
  // 12 Mbit/s into a link that lets a sixth through (the first tick has no
  // sent rate yet to measure the loss against).
  for (int i = 0; i < 2; ++i) {
    // The total grows only after the tick. Tick one therefore reports 0 bytes and tick two
    // 1,500,000, which is 12 Mbit/s. With 83 % lost, 17 % of that gets through, or 2.04 Mbit/s,
    // just below the bound checked after the loop.
    report(0.83);
    tick(seconds(1));
    sent += 12'000'000 / 8.0;
  }
  EXPECT_LE(*video().maxBitrate, 2'100'000);
  EXPECT_EQ(video().maxFramerate, 30);
  EXPECT_LE(*video().minBitrate, *video().maxBitrate) << "the mode's minimum would hold the rate up";
  // The cap lifted: clean reports bring the mode's parameters back.
  for (int i = 0; i < 40; ++i) {
    // Forty clean seconds leave room for a gradual climb. Only the end of it is checked, not the
    // steps on the way.
    report(0.0);
    tick(seconds(1));
    sent += 2'000'000 / 8.0;
  }
  EXPECT_EQ(video().maxBitrate, 12'000'000);
  EXPECT_EQ(video().minBitrate, 2'000'000);
  EXPECT_EQ(video().maxFramerate, 30);
  EXPECT_EQ(video().scaleResolutionDownBy, 1.0);
}

TEST_F(TimersTest, FailedStatisticsAreLoggedAndKeepThePreviousValues) {
  test::LogCapture logs;
  connect(SessionRole::client, {SessionRight::control});
  auto& pc = rig->stack->pc();
  // The pair names no candidates, so nothing marks it as a relay and the transport reads p2p.
  pc.stats = {webrtc::StatsReport{"T", "transport", {{"selectedCandidatePairId", "P"}}},
              webrtc::StatsReport{"P", "candidate-pair", {{"currentRoundTripTime", 0.031}}}};
  tick(seconds(1));
  EXPECT_EQ(rig->engine->stats().rttMs, 31);
  EXPECT_EQ(rig->engine->stats().transport, Transport::p2p);
  // From here on the fake answers with an error. The values of the last good sample must stay
  // instead of falling back to zero or unknown.
  pc.statsError = "stats unavailable";
  tick(seconds(1));
  EXPECT_TRUE(logs.contains("stats failed: stats unavailable"));
  EXPECT_EQ(rig->engine->stats().rttMs, 31);
  EXPECT_TRUE(pc.channel("stats")->sent().empty()) << "the client sends no measurements";
}

TEST_F(TimersTest, TheClientTakesTheRoundTripFromTheHostWhenItsOwnStackHasNone) {
  connect(SessionRole::client, {SessionRight::control});
  auto& pc = rig->stack->pc();
  auto stats = pc.channel("stats");
  // The selected pair has no currentRoundTripTime, so the client's own stack leaves the value open
  // for the host to fill.
  pc.stats = {webrtc::StatsReport{"T", "transport", {{"selectedCandidatePairId", "P"}}},
              webrtc::StatsReport{"P", "candidate-pair", {{"localCandidateId", "L"}}}};
  // The rows build on each other: after the first one the value must hold at 42 through every
  // unusable frame, until a later valid figure replaces it. The frames are encrypted in the order
  // in which they are injected. 17.6 becomes 17, so the fraction is cut off and not rounded.
  struct Case {
    const char* name;
    Bytes frame;
    int rttMs;
  } cases[] = {
      {"the host's figure", rig->encryptFromPeer(Json{{"fps", 30}, {"kbps", 900}, {"rtt", 42}}), 42},
      {"an unknown round trip", rig->encryptFromPeer(Json{{"rtt", 0}}), 42},
      {"an implausible round trip", rig->encryptFromPeer(Json{{"rtt", 9e9}}), 42},
      {"not a number", rig->encryptFromPeer(Json{{"rtt", "12"}}), 42},
      {"a frame that does not open", Bytes(64, 7), 42},
      {"a later figure", rig->encryptFromPeer(Json{{"rtt", 17.6}}), 17},
  };
  for (auto& c : cases) {
    stats->inject(c.frame);
    // The tick also collects the client's own statistics, which must not wipe out the figure just
    // received.
    tick(seconds(1));
    EXPECT_EQ(rig->engine->stats().rttMs, c.rttMs) << c.name;
  }
  // A round trip of the client's own reports wins.
  pc.stats[1].values["currentRoundTripTime"] = 0.008;
  tick(seconds(1));
  EXPECT_EQ(rig->engine->stats().rttMs, 8);
}

TEST_F(TimersTest, TheCursorIsSentOnlyWhenItsSerialChanges) {
  std::int64_t serial = 7;
  connect(SessionRole::host, {SessionRight::control});  // cursorImage answers null: no separate cursor
  // Without a cursor image of its own the host has the pointer drawn into the captured video. With
  // one, as below, the capture leaves it out, or the client would see two.
  ASSERT_TRUE(rig->stack->displayRequests[0].drawCursor);

  // Again with an injector that has a cursor image.
  rig = std::make_unique<SessionTestRig>(*sched, SessionRole::host);
  // Stands in for the injector. Methods other than cursorImage get nullopt and so no special
  // answer. A caller whose since equals the current serial gets an empty success, meaning nothing
  // has changed. serial is captured by reference, so assigning to it later changes the cursor.
  auto respond = [&serial](const std::string& method, const rt::Value& args) -> std::optional<rt::MethodResult> {
    if (method != "cursorImage") return std::nullopt;
    if (args.find("since")->number() == static_cast<double>(serial)) return rt::MethodResult::success();
    return rt::MethodResult::success(rt::Map{{"serial", serial},
                                             {"w", 24},
                                             {"h", 24},
                                             {"hx", 3},
                                             {"hy", 4},
                                             {"sw", 1920},
                                             {"png", rt::Bytes{0x89, 'P', 'N', 'G'}}});
  };
  rig->native->respond = respond;
  rig->registerSignaling();
  auto engine = rig->makeEngine();
  task = engine->startAsHost(rig->incoming({SessionRight::control}), {SessionRight::control});
  rig->settle();
  EXPECT_FALSE(rig->stack->displayRequests[0].drawCursor);
  tick(milliseconds(200));
  EXPECT_TRUE(rig->stack->pc().channel("control") == nullptr) << "no channel yet: nothing sent";
  // The tick before this had no channel to send on. Serial 7 must still go out now, so that tick
  // may not have marked it as sent.
  rig->stack->pc().announce("control");
  tick(milliseconds(200));
  auto cursors = control("cursor");
  ASSERT_EQ(cursors.size(), 1u);
  // The four PNG bytes arrive as base64 text, and the serial travels as id.
  EXPECT_EQ(cursors[0], Json::parse(R"({"t":"cursor","id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":1920,"png":"iVBORw=="})"));
  serial = 8;
  tick(milliseconds(200));
  EXPECT_EQ(control("cursor").size(), 2u);
  EXPECT_EQ(control("cursor")[1]["id"], 8);
}

TEST_F(TimersTest, TheCursorIsNeverAskedForTwiceAtOnce) {
  rig = std::make_unique<SessionTestRig>(*sched, SessionRole::host);
  rig->native->answers["cursorImage"] = rt::MethodResult::success(
      rt::Map{{"serial", 1}, {"w", 1}, {"h", 1}, {"hx", 0}, {"hy", 0}, {"sw", 1}, {"png", rt::Bytes{1}}});
  rig->registerSignaling();
  auto engine = rig->makeEngine();
  task = engine->startAsHost(rig->incoming({SessionRight::control}), {SessionRight::control});
  rig->settle();
  rig->stack->pc().announce("control");
  rig->settle();
  // Taken after the setup, which makes requests of its own, so only later ones are counted.
  int probes = rig->native->count("cursorImage");
  Completer<void> gate;
  // Holds back the answer to the next request. Several polls fall due in the following 500 ms, but
  // only one may be in flight.
  rig->native->gates["cursorImage"] = gate;
  tick(milliseconds(500));
  EXPECT_EQ(rig->native->count("cursorImage"), probes + 1);
  EXPECT_EQ(rig->native->inFlight("cursorImage"), 1);
  // The entry goes first, so the next request finds no gate; the local handle can still release
  // the one that is waiting.
  rig->native->gates.erase("cursorImage");
  gate.complete();
  tick(milliseconds(50));
  EXPECT_EQ(rig->native->count("cursorImage"), probes + 2);
}

TEST_F(TimersTest, ClipboardPollingSendsNewTextOnly) {
  connect(SessionRole::host, {SessionRight::clipboard});
  auto& clip = *rig->clipboard;
  // The steps share one session, so whether a text counts as new depends on the step before it:
  // the second "hello" is not sent. No text, an empty text and a text of 262,144 characters are
  // skipped as well.
  struct Step {
    std::optional<std::string> text;
    bool sent;
  } steps[] = {
      {std::nullopt, false},
      {std::string(""), false},
      {std::string("hello"), true},
      {std::string("hello"), false},
      {std::string(262144, 'a'), false},
      // Larger texts below the limit are tried too, but a control frame
      // cannot exceed the channel's 65,536 bytes.
      {std::string(20000, 'b'), true},
      {std::string("héllo"), true},
  };
  std::size_t expected = 0;
  for (const auto& step : steps) {
    clip.text = step.text;
    // Each step lasts 2 s, long enough for a poll to read the text just set.
    tick(seconds(2));
    expected += step.sent ? 1 : 0;
    auto sent = control("clipboard");
    // The total is checked at each step, so a text sent wrongly fails at its own step. Only the
    // first ten characters go into the message, as some texts are very long.
    ASSERT_EQ(sent.size(), expected) << (step.text ? step.text->substr(0, 10) : "none");
    if (step.sent) {
      EXPECT_EQ(sent.back()["mime"], "text/plain");
      EXPECT_EQ(sent.back()["data"], *step.text);
    }
  }
  // A failing read must send nothing, not even the last text again.
  clip.readError = "clipboard owner gone";
  tick(seconds(2));
  EXPECT_EQ(control("clipboard").size(), expected);
}

TEST_F(TimersTest, ClipboardIsNotPolledWithoutClipboardOrControlRights) {
  connect(SessionRole::host, {SessionRight::files});
  rig->clipboard->text = "secret";
  // Five times the step used for polling above. The check on reads shows that the clipboard is not
  // even looked at, which is more than not sending it.
  tick(seconds(10));
  EXPECT_EQ(rig->clipboard->reads, 0);
  EXPECT_TRUE(control("clipboard").empty());
}

}  // namespace
}  // namespace vx
