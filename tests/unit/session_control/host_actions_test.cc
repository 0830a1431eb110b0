// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of the control channel, with a real client SessionControl
// (or hand-made client messages) on the other end: which messages reach the
// injector under which rights, pointer coalescing, the engine actions, the
// host state, screenshots, linking and the input log.
#include <gmock/gmock.h>

#include "base/virtual_scheduler.h"
#include "protocol/control/control_messages.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_control_peers.h"

namespace vx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends control messages to a host control and checks what comes out on three sides: the calls
// recorded by the fake injector channel, the host's trail of engine actions, and the messages the
// host sends back. Raw JSON built by parse goes in through fromClient, while the real client
// control is used where its own request or its reaction matters. Work runs on a virtual scheduler,
// so a test sends, lets the scheduler run, and then checks. Tests driven by a case table build a
// new scheduler and new peers for each case, so counters, trails and recorded calls start empty
// there.
Json parse(const char* text) { return Json::parse(text); }

class HostActionsTest : public ::testing::Test {
 protected:
  // Declared before the peers, so it exists when they are built and is still there when they are
  // destroyed, since members go away in reverse order.
  ScopedVirtualScheduler sched;
  test::SessionControlPeers peers;

  // Advances by zero, which runs the work that is due now without moving the clock. The input log
  // test depends on that, because it counts milliseconds exactly.
  void settle() { sched->advance(std::chrono::microseconds(0)); }
  test::FakeNativeChannel& channel() { return *peers.host.channel; }

  // Calls a test leaves in flight end here, while the scheduler still runs
  // what their failure resumes (a frame left suspended would leak).
  void TearDown() override {
    channel().failAllHeld("test over");
    settle();
  }
};

// --- Input and rights ----------------------------------------------------------

struct InputCase {
  const char* message;
  const char* method;  // the injector call it becomes with the control right
  rt::Map args;
};

TEST_F(HostActionsTest, InputReachesTheInjectorOnlyWithTheControlRightButAlwaysCounts) {
  // The rows also fix how odd values are read. An unknown button such as thumb, or no button at
  // all, becomes left. A combo name is passed on unchecked, so no_such_combo still reaches the
  // injector. A press and a release share one injector method and differ in the down argument.
  const std::vector<InputCase> cases = {
      {R"({"t":"mouse_move","x":0.25,"y":0.75})", "mouseMove", {{"x", 0.25}, {"y", 0.75}}},
      // Whole numbers for coordinates are read by value.
      {R"({"t":"mouse_move","x":1,"y":0})", "mouseMove", {{"x", 1.0}, {"y", 0.0}}},
      {R"({"t":"mouse_down","x":0.5,"y":0.5,"button":"right"})",
       "mouseButton",
       {{"x", 0.5}, {"y", 0.5}, {"button", "right"}, {"down", true}}},
      {R"({"t":"mouse_up","x":0.5,"y":0.5,"button":"middle"})",
       "mouseButton",
       {{"x", 0.5}, {"y", 0.5}, {"button", "middle"}, {"down", false}}},
      {R"({"t":"mouse_down","x":0.1,"y":0.2,"button":"thumb"})",
       "mouseButton",
       {{"x", 0.1}, {"y", 0.2}, {"button", "left"}, {"down", true}}},
      {R"({"t":"mouse_up","x":0.1,"y":0.2})",
       "mouseButton",
       {{"x", 0.1}, {"y", 0.2}, {"button", "left"}, {"down", false}}},
      {R"({"t":"wheel","x":0.5,"y":0.25,"dx":0,"dy":-120.5})",
       "wheel",
       {{"x", 0.5}, {"y", 0.25}, {"dx", 0.0}, {"dy", -120.5}}},
      {R"({"t":"key_down","code":4,"text":"a","mods":["ctrl","alt","shift","meta"]})",
       "key",
       {{"code", std::int64_t{4}}, {"text", "a"}, {"mods", rt::List{"ctrl", "alt", "shift", "meta"}}, {"down", true}}},
      // An integer sent as a real, a null text, and mods that are not all text.
      {R"({"t":"key_up","code":224.0,"text":null,"mods":["shift",7,true]})",
       "key",
       {{"code", std::int64_t{224}}, {"text", nullptr}, {"mods", rt::List{"shift", "7", "true"}}, {"down", false}}},
      {R"({"t":"key_combo","name":"ctrl_alt_del"})", "keyCombo", {{"name", "ctrl_alt_del"}}},
      {R"({"t":"key_combo","name":"no_such_combo"})", "keyCombo", {{"name", "no_such_combo"}}},
  };
  // No rights at all, then three rights without control, then control alone. With the eleven
  // messages above this makes 33 runs, of which the last set's eleven must reach the injector.
  const std::vector<std::vector<SessionRight>> rightsCases = {
      {}, {SessionRight::files, SessionRight::clipboard, SessionRight::record}, {SessionRight::control}};

  for (const auto& rights : rightsCases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.message) + " rights=" + joinRightNames(rights));
      // Hides the fixture's scheduler for this case. The peers come after it, so that they are
      // built on this one and destroyed before it.
      ScopedVirtualScheduler scope;
      test::SessionControlPeers p;
      p.host.session.rights = rights;
      p.fromClient(parse(c.message));
      scope->advance(std::chrono::microseconds(0));
      // Looks at the first right only, which is enough because control stands first in the one set
      // that holds it. A new set with control further back would be taken for one without it.
      const bool control = !rights.empty() && rights.front() == SessionRight::control;
      if (control) {
        // An ASSERT, because the next two lines index the first call. If it fails, the whole test
        // ends here and the remaining cases do not run.
        ASSERT_EQ(p.host.channel->calls.size(), 1u);
        EXPECT_EQ(p.host.channel->calls[0].first, c.method);
        EXPECT_EQ(p.host.channel->calls[0].second, rt::Value(c.args));
      } else {
        EXPECT_THAT(p.host.channel->calls, IsEmpty());
      }
      // The count goes up for refused input as well, which lets the input log report input that
      // arrives without the control right.
      EXPECT_EQ(p.hostControl->inputCount(), 1u);
    }
  }
}

// Both expected lists are compared whole and in order, so an extra action fails a case just as a
// missing one does.
struct RightCase {
  const char* message;
  std::vector<SessionRight> rights;
  std::vector<std::string> expectedTrail;  // what the engine saw
  std::vector<std::string> expectedCalls;  // injector methods
};

TEST_F(HostActionsTest, RequestsNeedOnlyTheRightsTheyName) {
  using R = SessionRight;
  // An empty list of rights is enough for select_screen, record, screenshot, end and linked.
  // Privacy is refused without control, block_input is refused with clipboard alone, and clipboard
  // data is taken with either clipboard or control but not with files. Privacy also notifies,
  // while block_input does not.
  const std::vector<RightCase> cases = {
      {R"({"t":"privacy","on":true})", {}, {}, {}},
      {R"({"t":"privacy","on":true})", {R::control}, {"notify"}, {"setPrivacyScreen"}},
      {R"({"t":"block_input","on":true})", {R::clipboard}, {}, {}},
      {R"({"t":"block_input","on":true})", {R::control}, {}, {"blockInput"}},
      {R"({"t":"clipboard","mime":"text/plain","data":"x"})", {R::files}, {}, {}},
      {R"({"t":"clipboard","mime":"text/plain","data":"x"})", {R::clipboard}, {"event clipboard"}, {}},
      {R"({"t":"clipboard","mime":"text/plain","data":"x"})", {R::control}, {"event clipboard"}, {}},
      {R"({"t":"select_screen","index":2})", {}, {"switchScreen 2"}, {}},
      {R"({"t":"select_screen","index":1.0})", {}, {"switchScreen 1"}, {}},
      {R"({"t":"record","on":true})", {}, {"event recording_on", "notify"}, {}},
      {R"({"t":"record","on":false})", {}, {"event recording_off", "notify"}, {}},
      {R"({"t":"screenshot"})", {}, {}, {"screenshot"}},
      {R"({"t":"end","reason":"whatever"})", {}, {"end ended_by_client false"}, {}},
      {R"({"t":"linked"})", {}, {"event linked_by_peer"}, {}},
      // Messages only a host sends are not for the host.
      {R"({"t":"rights","rights":[]})", {R::control}, {}, {}},
      {R"({"t":"link_token","device_token":"x","refused":false})", {R::control}, {}, {}},
      {R"({"t":"no_such_message"})", {R::control}, {}, {}},
      {R"({"x":1})", {R::control}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " rights=" + joinRightNames(c.rights));
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    p.host.session.rights = c.rights;
    p.fromClient(parse(c.message));
    scope->advance(std::chrono::microseconds(0));
    EXPECT_EQ(p.host.trail, c.expectedTrail);
    std::vector<std::string> methods;
    // Only the method names are kept. The argument of setPrivacyScreen is checked in the next
    // test.
    for (const auto& call : p.host.channel->calls) methods.push_back(call.first);
    EXPECT_EQ(methods, c.expectedCalls);
    // None of these messages counts as input, not even those that end in an injector call.
    EXPECT_EQ(p.hostControl->inputCount(), 0u);
  }
}

TEST_F(HostActionsTest, PrivacyAndRecordingAreKeptAsState) {
  // Needed for privacy; the record messages would be taken without it.
  peers.host.session.rights = {SessionRight::control};
  peers.fromClient(parse(R"({"t":"privacy","on":true})"));
  peers.fromClient(parse(R"({"t":"record","on":true})"));
  settle();
  // These checks come before the switch back to off. Without them the false checks at the end
  // would also pass if the flags had never been set.
  EXPECT_TRUE(peers.hostControl->privacyOn());
  EXPECT_TRUE(peers.hostControl->remoteRecording());
  // Uses at(), which throws when no call was made and so fails the test instead of reading past
  // the end.
  EXPECT_EQ(channel().callsOf("setPrivacyScreen").at(0), rt::Value(rt::Map{{"on", true}}));
  peers.fromClient(parse(R"({"t":"privacy","on":false})"));
  peers.fromClient(parse(R"({"t":"record","on":false})"));
  settle();
  EXPECT_FALSE(peers.hostControl->privacyOn());
  EXPECT_FALSE(peers.hostControl->remoteRecording());
}

// --- Pointer coalescing ------------------------------------------------------------

TEST_F(HostActionsTest, MovesDuringAnInjectionCollapseIntoOneWithTheLastPosition) {
  peers.host.session.rights = {SessionRight::control};
  // Calls to a held method are recorded but stay unanswered until releaseHeld or failHeld, which
  // keeps the first injection in flight for as long as the test wants.
  channel().hold = {"mouseMove"};
  peers.fromClient(control::mouseMove(0.0, 0.0));
  settle();
  ASSERT_EQ(channel().heldCount("mouseMove"), 1u);
  // Runs from (0.01, 0.99) to (1.0, 0.0). While the first move is unanswered, a newer position
  // replaces the one that waits, so 99 of these are never injected.
  for (int i = 1; i <= 100; ++i) peers.fromClient(control::mouseMove(i / 100.0, 1.0 - i / 100.0));
  settle();
  EXPECT_EQ(channel().callsOf("mouseMove").size(), 1u);

  // The answer to the first move lets the host inject the waiting position. That second call is
  // held as well, because mouseMove is still in the hold set.
  channel().releaseHeld("mouseMove");
  settle();
  auto moves = channel().callsOf("mouseMove");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1], rt::Value(rt::Map{{"x", 1.0}, {"y", 0.0}}));

  // With no position waiting, the answer to the second move starts no third one.
  channel().releaseHeld("mouseMove");
  settle();
  EXPECT_EQ(channel().callsOf("mouseMove").size(), 2u);
  // One move plus the hundred that followed: moves that were collapsed still count as received
  // input.
  EXPECT_EQ(peers.hostControl->inputCount(), 101u);

  // Nothing in flight any more: the next move is injected at once.
  peers.fromClient(control::mouseMove(0.5, 0.5));
  settle();
  EXPECT_EQ(channel().callsOf("mouseMove").size(), 3u);
}

// The move to 0.1 is in flight and 0.2 waits when the button arrives at 0.3. The button carries
// its own position, so injecting 0.2 after it would pull the pointer back from where the press
// happened.
TEST_F(HostActionsTest, AButtonDropsTheQueuedMoveButNotTheOneInFlight) {
  peers.host.session.rights = {SessionRight::control};
  channel().hold = {"mouseMove"};
  peers.fromClient(control::mouseMove(0.1, 0.1));
  peers.fromClient(control::mouseMove(0.2, 0.2));
  peers.fromClient(control::mouseButton(MouseButton::left, true, 0.3, 0.3));
  settle();
  // The answer must come before the check, since this is the moment a position still waiting would
  // be injected.
  channel().releaseHeld("mouseMove");
  settle();
  std::vector<std::string> methods;
  for (const auto& call : channel().calls) methods.push_back(call.first);
  EXPECT_THAT(methods, ElementsAre("mouseMove", "mouseButton"));
  EXPECT_EQ(channel().calls[0].second, rt::Value(rt::Map{{"x", 0.1}, {"y", 0.1}}));
}

// Covers a failure with another position waiting: 0.1 is in flight, 0.2 waits, and the injector
// reports an error for the first.
TEST_F(HostActionsTest, AFailedInjectionEndsThatActionOnly) {
  peers.host.session.rights = {SessionRight::control};
  test::LogCapture log;
  channel().hold = {"mouseMove"};
  peers.fromClient(control::mouseMove(0.1, 0.1));
  peers.fromClient(control::mouseMove(0.2, 0.2));
  settle();
  channel().failHeld("mouseMove", "display gone");
  settle();
  // Two moves were sent but one line is logged, because the waiting move had no injection of its
  // own that could fail.
  EXPECT_EQ(log.count("control message failed: display gone"), 1u);
  // The queued position was not injected by the failed loop...
  EXPECT_EQ(channel().callsOf("mouseMove").size(), 1u);

  // ...and the next frames are handled normally: a new loop starts.
  channel().hold.clear();
  peers.fromClient(control::mouseMove(0.3, 0.3));
  peers.fromClient(parse(R"({"t":"key_combo","name":"lock"})"));
  settle();
  auto moves = channel().callsOf("mouseMove");
  // The two calls are 0.1, which failed, and the new 0.3. The old 0.2 does not turn up in between,
  // so a failure leaves no stale position to be injected later.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1], rt::Value(rt::Map{{"x", 0.3}, {"y", 0.3}}));
  EXPECT_EQ(channel().callsOf("keyCombo").size(), 1u);
}

TEST_F(HostActionsTest, AWronglyTypedScreenshotAnswerIsLoggedAndNothingIsSent) {
  test::LogCapture log;
  // The call itself succeeds, but with text where bytes are expected. The host must treat that as
  // a failed action and not send the text on as an image.
  channel().answers["screenshot"] = rt::MethodResult::success("not bytes");
  peers.fromClient(control::screenshot());
  settle();
  EXPECT_TRUE(log.contains("control message failed: "));
  EXPECT_THAT(peers.sentByHost(), IsEmpty());
}

// --- Engine actions -------------------------------------------------------------------

TEST_F(HostActionsTest, QualityAppliesThenStoresAndNotifiesAndUnknownModesAreBalanced) {
  // An unknown name, a number and a missing mode all end as balanced, so a malformed request still
  // sets a defined mode.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"t":"quality","mode":"fluid"})", "fluid"},       {R"({"t":"quality","mode":"quality"})", "quality"},
      {R"({"t":"quality","mode":"balanced"})", "balanced"}, {R"({"t":"quality","mode":"ultra"})", "balanced"},
      {R"({"t":"quality","mode":3})", "balanced"},          {R"({"t":"quality"})", "balanced"},
  };
  for (const auto& [message, mode] : cases) {
    SCOPED_TRACE(message);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    // Starts from a mode other than balanced, so that the fallback rows show a real change in the
    // session.
    p.host.session.quality = QualityMode::quality;
    p.fromClient(parse(message));
    scope->advance(std::chrono::microseconds(0));
    // The mode is applied to the encoders before the session shows it.
    ASSERT_GE(p.host.trail.size(), 2u);
    EXPECT_EQ(p.host.trail.front(), std::string("applyQuality ") + mode);
    EXPECT_EQ(p.host.trail.back(), "notify");
    EXPECT_EQ(toName(p.host.session.quality), mode);
  }
}

TEST_F(HostActionsTest, HostStateIsSentInOrderOnOpenAndAgainOnEveryHello) {
  peers.host.session.rights = {SessionRight::control, SessionRight::files};
  peers.host.session.screens = {ScreenInfo{0, "DP-1", 1920, 1080, true, "src-0"},
                                ScreenInfo{1, "HDMI-1", 1280, 1024, false, {}}};
  peers.hostControl->sendHostState();
  settle();
  peers.clientControl->sendHello();
  settle();
  peers.clientControl->sendHello();
  settle();
  const std::string state =
      R"({"t":"host_info","platform":"linux","privacy_screen":false})"
      R"({"t":"screens","items":[{"index":0,"name":"DP-1","width":1920,"height":1080,"primary":true},)"
      R"({"index":1,"name":"HDMI-1","width":1280,"height":1024,"primary":false}]})"
      R"({"t":"rights","rights":["control","files"]})";
  std::string sent;
  for (const Json& m : peers.sentByHost()) sent += m.dump();
  EXPECT_EQ(sent, state + state + state);
  // The client took the host's state.
  EXPECT_EQ(peers.clientControl->remotePlatform(), "linux");
  EXPECT_FALSE(peers.clientControl->remotePrivacyScreen()) << "this host cannot blank its screens";
  EXPECT_EQ(peers.client.session.screens.size(), 2u);
  EXPECT_EQ(peers.client.session.screens[1].name, "HDMI-1");
  EXPECT_EQ(peers.client.session.rights, peers.host.session.rights);
}

TEST_F(HostActionsTest, ScreenshotRepliesOnlyWithBytesAndTheClientPublishesThem) {
  // Contains a zero and a 255, so code that handled the image as zero-terminated text would lose
  // its end. In base64 the first three bytes give iVBO and the last three give RwD/.
  const rt::Bytes png = {0x89, 'P', 'N', 'G', 0, 255};
  channel().answers["screenshot"] = rt::MethodResult::success(png);
  peers.clientControl->requestScreenshot();
  settle();
  ASSERT_EQ(peers.sentByHost("screenshot_data").size(), 1u);
  EXPECT_EQ(peers.sentByHost("screenshot_data")[0].dump(), R"({"t":"screenshot_data","png":"iVBORwD/"})");
  EXPECT_THAT(peers.client.screenshots, ElementsAre(png));

  // A success without a value means there is no image. The host then sends no reply, and the count
  // of two calls below shows that it did ask the injector again.
  channel().answers["screenshot"] = rt::MethodResult::success();
  peers.clientControl->requestScreenshot();
  settle();
  EXPECT_EQ(channel().callsOf("screenshot").size(), 2u);
  EXPECT_EQ(peers.sentByHost("screenshot_data").size(), 1u);
  EXPECT_EQ(peers.client.screenshots.size(), 1u);
}

// The first of the five requests starts a capture, and the other four are dropped rather than
// queued: after the release one reply is sent and no further capture follows.
TEST_F(HostActionsTest, OneScreenshotAtATimeRequestsMeanwhileAreDropped) {
  const rt::Bytes png = {0x89, 'P', 'N', 'G'};
  channel().answers["screenshot"] = rt::MethodResult::success(png);
  channel().hold.insert("screenshot");
  for (int i = 0; i < 5; ++i) peers.fromClient(control::screenshot());
  settle();
  EXPECT_EQ(channel().callsOf("screenshot").size(), 1u) << "a flood of requests makes one capture";
  ASSERT_TRUE(channel().releaseHeld("screenshot"));
  settle();
  EXPECT_EQ(peers.sentByHost("screenshot_data").size(), 1u);
  // Done, or failed: the next request is served again.
  peers.fromClient(control::screenshot());
  settle();
  // The second capture ends in an error, to show that a failure frees the host for new requests
  // just as an answer does.
  ASSERT_TRUE(channel().failHeld("screenshot", "display gone"));
  settle();
  peers.fromClient(control::screenshot());
  settle();
  // Three captures: the one for the flood, the one that failed and the one just asked for. The
  // last is still held here, and TearDown ends it.
  EXPECT_EQ(channel().callsOf("screenshot").size(), 3u);
}

TEST_F(HostActionsTest, ChatFromTheClientIsAppendedAndCountedUnread) {
  peers.clientControl->sendChat("bonjour");
  settle();
  EXPECT_THAT(peers.hostControl->chatMessages(), ElementsAre(ChatMessage{"bonjour", false}));
  EXPECT_THAT(peers.clientControl->chatMessages(), ElementsAre(ChatMessage{"bonjour", true}));
  EXPECT_EQ(peers.hostControl->unreadChat(), 1);
  EXPECT_EQ(peers.host.notifications(), 1u);
}

TEST_F(HostActionsTest, LinkedPublishesTheEventBeforeRunningTheCallback) {
  // The callback writes to the same trail as the events, so a single list shows which of the two
  // came first.
  peers.host.linkedByPeer = [this] { peers.host.trail.push_back("callback"); };
  peers.clientControl->notifyLinked();
  settle();
  EXPECT_THAT(peers.host.trail, ElementsAre("event linked_by_peer", "callback"));
}

TEST_F(HostActionsTest, EndFromTheClientEndsWithoutNotifyingBack) {
  test::LogCapture log;
  peers.client.session.rights = {SessionRight::control};
  // sendEnd gives a task, which spawn starts without waiting for it; the settle that follows lets
  // it run.
  spawn(peers.clientControl->sendEnd("user_left"));
  settle();
  EXPECT_EQ(peers.sentByClient()[0].dump(), R"({"t":"end","reason":"user_left"})");
  // The client's own word, user_left, is not taken over: the host ends with ended_by_client
  // whatever reason the message holds.
  EXPECT_THAT(peers.host.trail, ElementsAre("end ended_by_client false"));
  EXPECT_THAT(log.lines(), IsEmpty());
}

// --- Input log ---------------------------------------------------------------------------

TEST_F(HostActionsTest, InputLogWritesOnTheFirstInputThenAtMostEveryTenSeconds) {
  // The trace: at 0 ms the move is logged as input 1 and the wheel counts silently as 2. At 9,999
  // ms the combo counts as 3 without a line, and the chat does not count. At 10,000 ms the key is
  // number 4 and is logged.
  test::LogCapture log;
  peers.fromClient(control::mouseMove(0.1, 0.1));
  peers.fromClient(control::wheel(0.1, 0.1, 0, 1));
  settle();
  sched->advance(std::chrono::milliseconds(9999));
  peers.fromClient(parse(R"({"t":"key_combo","name":"lock"})"));
  peers.fromClient(parse(R"({"t":"chat","text":"not input","ts":0})"));
  settle();
  EXPECT_THAT(log.lines(), ElementsAre("vexel: host: 1 input(s) received from 123456782 (last mouse_move, "
                                       "control=false, injector=true)"));
  // Reaches exactly ten seconds after the first line, so the limit is inclusive: an input at that
  // very moment is written again.
  sched->advance(std::chrono::milliseconds(1));
  // Changed between the two lines, to show that the control value in the log is the one that holds
  // when the line is written.
  peers.host.session.rights = {SessionRight::control};
  peers.fromClient(control::key(4, std::nullopt, {}, true));
  settle();
  EXPECT_THAT(log.lines(),
              ElementsAre("vexel: host: 1 input(s) received from 123456782 (last mouse_move, control=false, "
                          "injector=true)",
                          "vexel: host: 4 input(s) received from 123456782 (last key_down, control=true, "
                          "injector=true)"));
}

// --- Linking, host side ---------------------------------------------------------------

struct LinkCase {
  const char* name;
  bool control;
  bool callback;
  std::optional<std::string> token;  // what the callback gives
  const char* reply;
  // Also decides what the client's task must yield: the token when true, no value when false.
  bool event;
};

// The token is taken by value because the coroutine needs it after the delay, when a reference to
// the caller's argument could have ended. The delay makes the host really wait for the answer. The
// counter is raised before it, so a call counts even if it never finishes.
Task<std::optional<std::string>> giveToken(std::optional<std::string> token, int* asked) {
  ++*asked;
  co_await delay(Duration(0));
  co_return token;
}

TEST_F(HostActionsTest, LinkRequestIsAnsweredWithTheTokenOnlyWithControlAndACallback) {
  // The three refusals give the same reply, so the client cannot tell a missing right from a
  // missing callback or a callback that said no.
  const std::vector<LinkCase> cases = {
      {"token given", true, true, "dev-token-1", R"({"t":"link_token","device_token":"dev-token-1","refused":false})",
       true},
      {"callback refuses", true, true, std::nullopt, R"({"t":"link_token","device_token":null,"refused":true})", false},
      {"no control", false, true, "dev-token-1", R"({"t":"link_token","device_token":null,"refused":true})", false},
      {"no callback", true, false, std::nullopt, R"({"t":"link_token","device_token":null,"refused":true})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    if (c.control) p.host.session.rights = {SessionRight::control};
    int asked = 0;
    const std::optional<std::string> token = c.token;
    // Left unset in the row without a callback, which the host must answer with a refusal.
    if (c.callback) p.host.tokenForLink = [token, &asked] { return giveToken(token, &asked); };
    test::LogCapture log;

    Task<std::optional<std::string>> result = p.clientControl->requestLinkToken();
    scope->advance(std::chrono::microseconds(0));
    EXPECT_EQ(p.sentByClient()[0].dump(), R"({"t":"link_request"})");
    ASSERT_EQ(p.sentByHost().size(), 1u);
    EXPECT_EQ(p.sentByHost()[0].dump(), c.reply);
    // Without the control right the callback is not even asked, although in that row it has a
    // token to give.
    EXPECT_EQ(asked, c.control && c.callback ? 1 : 0);
    EXPECT_EQ(p.host.trailOf("event"),
              c.event ? std::vector<std::string>{"event link_token_sent"} : std::vector<std::string>{});
    // Must hold before the result is read on the next line, since a task that has not finished has
    // no result yet.
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.await_resume(), c.event ? c.token : std::nullopt);
    // The token is a secret: it never reaches the log.
    EXPECT_FALSE(log.contains("dev-token-1"));
  }
}

}  // namespace
}  // namespace vx
