// SPDX-License-Identifier: GPL-3.0-or-later
// The client's side of the control channel: the operations the screens call
// (and when they send nothing), and how each message from the host updates
// the session state: rights and view-only, cursor, chat, clipboard,
// screenshots, linking and the end.
#include <gmock/gmock.h>

#include "base/virtual_scheduler.h"
#include "protocol/control/control_messages.h"
#include "tests/support/log_capture.h"
#include "tests/support/session_control_peers.h"

namespace vx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs a client and a host of the control channel against each other on a virtual scheduler, and
// checks what the client sends and what it keeps. A test calls a client operation, or brings in a
// host message through fromHost() or an operation of the host, then settles the scheduler so that
// queued work runs. After that it reads the session fields, the sent frames or the trail, which
// lists state changes, notifications and events in order. Tests that loop over a case table build
// a new scheduler and new peers for each row, so counts start from zero and nothing carries over.
Json parse(const std::string& text) { return Json::parse(text); }

class ClientActionsTest : public ::testing::Test {
 protected:
  // Declared before the peers, so it is constructed first and destroyed last; the peers live
  // entirely under the virtual scheduler. The case loops below keep the same order.
  ScopedVirtualScheduler sched;
  test::SessionControlPeers peers;

  // Advancing by zero runs what is due now without moving virtual time, so a pending time limit
  // comes no closer.
  void settle() { sched->advance(std::chrono::microseconds(0)); }
  // Calls every input operation of the screens once.
  void sendAllInput() {
    auto& c = *peers.clientControl;
    c.mouseMove(0.5, 0.25);
    // The pressed flag picks the message type: true gives mouse_down or key_down, false gives
    // mouse_up or key_up. The calls below cover both values for buttons and keys.
    c.mouseButton(MouseButton::right, true, 0.5, 0.25);
    c.mouseButton(MouseButton::middle, false, 0.5, 0.25);
    c.wheel(0.5, 0.25, 0, -3.5);
    c.key(4, "a", {"ctrl", "shift"}, true);
    c.key(4, std::nullopt, {}, false);
    c.keyCombo("task_manager");
  }
};

// --- Input operations -----------------------------------------------------------

TEST_F(ClientActionsTest, InputIsSentOnlyWhileTheSessionMayControl) {
  struct Case {
    const char* name;
    std::vector<SessionRight> rights;
    bool viewOnly;
    bool sends;
  };
  // The last row holds two other rights rather than none, which shows that control itself is what
  // input needs.
  const std::vector<Case> cases = {
      {"control", {SessionRight::control}, false, true},
      {"view only", {SessionRight::control}, true, false},
      {"no control right", {SessionRight::clipboard, SessionRight::files}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    p.client.session.rights = c.rights;
    p.client.session.viewOnly = c.viewOnly;
    // The host grants control in every row, so zero calls on its channel can only mean that the
    // client held the input back.
    p.host.session.rights = {SessionRight::control};
    auto& ctl = *p.clientControl;
    ctl.mouseMove(0.5, 0.25);
    ctl.mouseButton(MouseButton::right, true, 0.5, 0.25);
    ctl.wheel(0.5, 0.25, 0, -3.5);
    ctl.key(4, "a", {"ctrl"}, true);
    ctl.keyCombo("lock");
    scope->advance(std::chrono::microseconds(0));
    // Five operations give one frame each, and each frame becomes one call on the host's channel:
    // 5 and 5, or 0 and 0.
    EXPECT_EQ(p.client.sentFrames.size(), c.sends ? 5u : 0u);
    EXPECT_EQ(p.host.channel->calls.size(), c.sends ? 5u : 0u);
  }
}

// The dumped text is compared, so key order and number format count as well as values. The button
// follows the coordinates although the call passes it first, the integer 0 given for dx goes out
// as 0.0, and a missing key text is written as null rather than left out.
TEST_F(ClientActionsTest, InputMessagesCarryTheirFieldsInWireOrder) {
  peers.client.session.rights = {SessionRight::control};
  sendAllInput();
  settle();
  std::vector<std::string> sent;
  for (const Json& m : peers.sentByClient()) sent.push_back(m.dump());
  EXPECT_THAT(
      sent,
      ElementsAre(R"({"t":"mouse_move","x":0.5,"y":0.25})", R"({"t":"mouse_down","x":0.5,"y":0.25,"button":"right"})",
                  R"({"t":"mouse_up","x":0.5,"y":0.25,"button":"middle"})",
                  R"({"t":"wheel","x":0.5,"y":0.25,"dx":0.0,"dy":-3.5})",
                  R"({"t":"key_down","code":4,"text":"a","mods":["ctrl","shift"]})",
                  R"({"t":"key_up","code":4,"text":null,"mods":[]})", R"({"t":"key_combo","name":"task_manager"})"));
}

TEST_F(ClientActionsTest, RequestsUpdateTheLocalStateAndNotifyOnce) {
  peers.clientControl->selectScreen(1);
  peers.clientControl->setQuality(QualityMode::fluid);
  peers.clientControl->setPrivacy(true);
  settle();
  std::vector<std::string> sent;
  for (const Json& m : peers.sentByClient()) sent.push_back(m.dump());
  EXPECT_THAT(sent, ElementsAre(R"({"t":"select_screen","index":1})", R"({"t":"quality","mode":"fluid"})",
                                R"({"t":"privacy","on":true})"));
  // Screen and quality each record a state change and then a notification. Privacy adds only the
  // last "notify", so three requests give three notifications but two state entries.
  EXPECT_THAT(peers.client.trail,
              ElementsAre("state screenIndex 1", "notify", "state quality fluid", "notify", "notify"));
  // The client takes its own request as the current state at once. The host, which holds no
  // control right here, leaves its flag off, so the two sides can differ.
  EXPECT_TRUE(peers.clientControl->privacyOn());
  // The host switched and applied (no right needed); privacy needs control.
  EXPECT_THAT(peers.host.trailOf("switchScreen"), ElementsAre("switchScreen 1"));
  EXPECT_THAT(peers.host.trailOf("applyQuality"), ElementsAre("applyQuality fluid"));
  EXPECT_FALSE(peers.hostControl->privacyOn());
}

TEST_F(ClientActionsTest, NothingIsSentWithoutAnOpenChannelOrACipher) {
  // With the control right granted, a missing right cannot be the reason why nothing is sent.
  peers.client.session.rights = {SessionRight::control};
  peers.client.session.controlOpen = false;
  sendAllInput();
  peers.clientControl->sendChat("hi");
  // From here the channel is open and only the cipher is missing, so each half of the test blocks
  // sending for a single reason.
  peers.client.session.controlOpen = true;
  // This clears only the pointer the client uses. The cipher object can still be reached through
  // the peers, so its counter can be read below.
  peers.client.cipher = nullptr;
  sendAllInput();
  peers.clientControl->sendHello();
  settle();
  EXPECT_THAT(peers.client.sentFrames, IsEmpty());
  // Dropped messages used no nonce.
  EXPECT_EQ(peers.clientCipher().counter(), 0u);
  // The chat message is still this side's.
  EXPECT_THAT(peers.clientControl->chatMessages(), ElementsAre(ChatMessage{"hi", true}));
}

// --- Messages from the host -----------------------------------------------------

TEST_F(ClientActionsTest, RightsGrantingControlKeepViewOnlyAndWithdrawingItSetsIt) {
  struct Case {
    bool viewOnlyBefore;
    const char* rights;
    std::vector<SessionRight> expected;
    bool viewOnlyAfter;
  };
  // Granting control never lifts view-only: the first row starts with it on and it stays on. A
  // list without control turns it on, even when the list is empty.
  const std::vector<Case> cases = {
      {true, R"(["control","files"])", {SessionRight::control, SessionRight::files}, true},
      {false, R"(["control"])", {SessionRight::control}, false},
      {false, R"(["files","clipboard"])", {SessionRight::files, SessionRight::clipboard}, true},
      {false, R"([])", {}, true},
      // Unknown names and non-text elements are dropped; order is kept.
      {false, R"(["record","teleport",1,"control"])", {SessionRight::record, SessionRight::control}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    p.client.session.viewOnly = c.viewOnlyBefore;
    // The rights are pasted in as raw JSON, which lets a row hold an element of the wrong type,
    // such as the number 1.
    p.fromHost(parse(std::string(R"({"t":"rights","rights":)") + c.rights + "}"));
    scope->advance(std::chrono::microseconds(0));
    EXPECT_EQ(p.client.session.rights, c.expected);
    EXPECT_EQ(p.client.session.viewOnly, c.viewOnlyAfter);
    // One message gives one notification, also when it changes both the rights and view-only.
    EXPECT_EQ(p.client.notifications(), 1u);
  }
}

TEST_F(ClientActionsTest, HostInfoAndScreensReplaceTheirState) {
  peers.client.session.screens = {ScreenInfo{}};
  peers.fromHost(parse(R"({"t":"host_info"})"));
  peers.fromHost(parse(R"({"t":"screens"})"));
  settle();
  EXPECT_EQ(peers.clientControl->remotePlatform(), "");
  EXPECT_TRUE(peers.clientControl->remotePrivacyScreen()) << "a host that does not say it cannot, can";
  EXPECT_THAT(peers.client.session.screens, IsEmpty());
  peers.fromHost(parse(R"({"t":"host_info","platform":"linux","privacy_screen":false})"));
  peers.fromHost(parse(R"({"t":"screens","items":[{"index":0,"name":"A","width":800.0,"height":600}]})"));
  settle();
  EXPECT_EQ(peers.clientControl->remotePlatform(), "linux");
  EXPECT_FALSE(peers.clientControl->remotePrivacyScreen());
  ASSERT_EQ(peers.client.session.screens.size(), 1u);
  EXPECT_EQ(peers.client.session.screens[0], (ScreenInfo{0, "A", 800, 600, false, {}}));
}

// A cursor is taken whole or not at all: one missing or mistyped field leaves no cursor and gives
// no notification. Only "sw" is lenient and falls back to 0.
TEST_F(ClientActionsTest, CursorIsTakenOnlyWhenEveryFieldButSwIsWellFormed) {
  // The inner quotes belong to the value, because it is pasted into the message as a JSON string.
  const std::string png = R"("iVBORw==")";  // 0x89 'P' 'N' 'G'
  struct Case {
    std::string fields;
    std::optional<RemoteCursor> expected;
  };
  const RemoteCursor full{{0x89, 'P', 'N', 'G'}, 24, 24, 3, 4, 1920};
  const RemoteCursor noSw{{0x89, 'P', 'N', 'G'}, 24, 24, 3, 4, 0};
  // Whole numbers written as 24.0 pass, but the text "24" does not. "id" is required even though
  // the expected cursors contain no 7. The last row drops one padding character, which leaves
  // seven characters and fails the strict Base64 decoding.
  const std::vector<Case> cases = {
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":1920,"png":)" + png, full},
      {R"("id":7,"w":24.0,"h":24,"hx":3,"hy":4,"sw":1920.0,"png":)" + png, full},
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"png":)" + png, noSw},
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":"wide","png":)" + png, noSw},
      {R"("w":24,"h":24,"hx":3,"hy":4,"sw":1920,"png":)" + png, std::nullopt},
      {R"("id":7,"h":24,"hx":3,"hy":4,"sw":1920,"png":)" + png, std::nullopt},
      {R"("id":7,"w":"24","h":24,"hx":3,"hy":4,"sw":1920,"png":)" + png, std::nullopt},
      {R"("id":7,"w":24,"h":24,"hx":null,"hy":4,"sw":1920,"png":)" + png, std::nullopt},
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":1920)", std::nullopt},
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":1920,"png":"not*base64")", std::nullopt},
      {R"("id":7,"w":24,"h":24,"hx":3,"hy":4,"sw":1920,"png":"iVBORw=")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    test::LogCapture log;
    p.fromHost(parse(R"({"t":"cursor",)" + c.fields + "}"));
    scope->advance(std::chrono::microseconds(0));
    EXPECT_EQ(p.clientControl->remoteCursor(), c.expected);
    EXPECT_EQ(p.client.notifications(), c.expected ? 1u : 0u);
    // A malformed cursor is dropped silently, unlike a clipboard message whose write fails, which
    // is logged.
    EXPECT_THAT(log.lines(), IsEmpty());
  }
}

TEST_F(ClientActionsTest, CursorSentByTheHostArrivesWhole) {
  // The bytes 250 and 251 encode as "+vs=", so the image exercises both the "+" of the standard
  // alphabet and the padding.
  const RemoteCursor cursor{{1, 2, 3, 250, 251}, 32, 32, 1, 2, 2560};
  auto write = peers.hostControl->sendCursor(12, cursor);
  settle();
  ASSERT_TRUE(write.done());
  // Rethrows the error if the write failed; done() alone is also true after a failure.
  write.await_resume();
  EXPECT_EQ(peers.sentByHost()[0].dump(),
            R"({"t":"cursor","id":12,"w":32,"h":32,"hx":1,"hy":2,"sw":2560,"png":"AQID+vs="})");
  EXPECT_EQ(peers.clientControl->remoteCursor(), cursor);
}

TEST_F(ClientActionsTest, ChatFromTheHostCountsAsUnreadUntilMarkedRead) {
  peers.hostControl->sendChat("one");
  peers.hostControl->sendChat("two");
  settle();
  EXPECT_THAT(peers.clientControl->chatMessages(), ElementsAre(ChatMessage{"one", false}, ChatMessage{"two", false}));
  EXPECT_EQ(peers.clientControl->unreadChat(), 2);
  EXPECT_EQ(peers.client.notifications(), 2u);
  // Marking as read notifies only when there is something to clear: the first call takes the count
  // from 2 to 3, and the second leaves it at 3.
  peers.clientControl->markChatRead();
  EXPECT_EQ(peers.clientControl->unreadChat(), 0);
  EXPECT_EQ(peers.client.notifications(), 3u);
  peers.clientControl->markChatRead();
  EXPECT_EQ(peers.client.notifications(), 3u);
  // "ts" is the sender's wall clock in milliseconds.
  EXPECT_EQ(peers.sentByHost()[0]["ts"], nowWallMillis());
  // An exact match needs the clock to read the same now as at the send, which is why this test
  // only ever advances by zero.
  EXPECT_EQ(peers.sentByHost()[0].dump(), R"({"t":"chat","text":"one","ts":)" + std::to_string(nowWallMillis()) + "}");
}

TEST_F(ClientActionsTest, ClipboardTravelsBothWaysAndIsRememberedSoItIsNotSentBack) {
  peers.host.session.rights = {SessionRight::clipboard};
  peers.clientControl->sendClipboard("from client");
  // Read before settle() on purpose: the text is remembered when it is sent, not when it is
  // delivered.
  EXPECT_EQ(peers.clientControl->lastClipboardText(), "from client");
  settle();
  EXPECT_EQ(peers.sentByClient()[0].dump(), R"({"t":"clipboard","mime":"text/plain","data":"from client"})");
  EXPECT_THAT(peers.host.systemClipboard.writes, ElementsAre("from client"));
  EXPECT_EQ(peers.hostControl->lastClipboardText(), "from client");
  EXPECT_THAT(peers.host.trail, ElementsAre("event clipboard"));

  // The client checks no rights.
  peers.client.session.rights = {};
  peers.hostControl->sendClipboard("from host");
  settle();
  // Without "data" the message counts as empty text, which is still written, remembered and
  // published as a second event.
  peers.fromHost(parse(R"({"t":"clipboard","mime":"text/plain"})"));
  settle();
  EXPECT_THAT(peers.client.systemClipboard.writes, ElementsAre("from host", ""));
  EXPECT_EQ(peers.clientControl->lastClipboardText(), "");
  EXPECT_THAT(peers.client.trail, ElementsAre("event clipboard", "event clipboard"));
}

TEST_F(ClientActionsTest, AClipboardThatCannotBeWrittenPublishesNothing) {
  test::LogCapture log;
  // The write fails before the event is published, so the trail stays empty. The error ends in the
  // log and does not escape from settle().
  peers.client.systemClipboard.writeError = "no display";
  peers.fromHost(control::clipboard("x"));
  settle();
  EXPECT_THAT(peers.client.trail, IsEmpty());
  EXPECT_TRUE(log.contains("control message failed: no display"));
}

TEST_F(ClientActionsTest, ScreenshotDataIsPublishedOnlyWithAnImage) {
  peers.clientControl->requestScreenshot();
  peers.fromHost(parse(R"({"t":"screenshot_data"})"));
  peers.fromHost(parse(R"({"t":"screenshot_data","png":null})"));
  settle();
  EXPECT_THAT(peers.client.screenshots, IsEmpty());
  peers.fromHost(parse(R"({"t":"screenshot_data","png":"AQID"})"));
  settle();
  EXPECT_THAT(peers.client.screenshots, ElementsAre(Bytes{1, 2, 3}));
}

// A hostile host cannot make the client keep images it did not ask for:
// data is taken only for the one outstanding request, within its wait.
TEST_F(ClientActionsTest, AScreenshotIsTakenOnlyWhileOneIsAskedForAndOnlyOnce) {
  const Json image = parse(R"({"t":"screenshot_data","png":"AQID"})");
  for (int i = 0; i < 50; ++i) peers.fromHost(image);
  settle();
  EXPECT_THAT(peers.client.screenshots, IsEmpty()) << "never asked";

  peers.clientControl->requestScreenshot();
  peers.clientControl->requestScreenshot();  // while one is outstanding
  settle();
  EXPECT_EQ(peers.sentByClient("screenshot").size(), 1u) << "one request at a time";
  for (int i = 0; i < 50; ++i) peers.fromHost(image);
  settle();
  EXPECT_EQ(peers.client.screenshots.size(), 1u) << "one image per request";

  // Asked again, but the host answers after the wait: too late.
  peers.clientControl->requestScreenshot();
  settle();
  EXPECT_EQ(peers.sentByClient("screenshot").size(), 2u);
  sched->advance(SessionControl::kScreenshotWait);
  peers.fromHost(image);
  settle();
  EXPECT_EQ(peers.client.screenshots.size(), 1u);
  // Past the wait a new request can be made, and is answered.
  peers.clientControl->requestScreenshot();
  peers.fromHost(image);
  settle();
  EXPECT_EQ(peers.sentByClient("screenshot").size(), 3u);
  EXPECT_EQ(peers.client.screenshots.size(), 2u);

  // An image in parts whose first part came in time is taken whole.
  Bytes big(control::kScreenshotPartBytes * 2 + 10, 7);
  auto parts = control::screenshotMessages(big, 9);
  ASSERT_EQ(parts.size(), 3u);
  peers.clientControl->requestScreenshot();
  peers.fromHost(parts[0]);
  settle();
  sched->advance(SessionControl::kScreenshotWait * 2);
  peers.fromHost(parts[1]);
  peers.fromHost(parts[2]);
  settle();
  ASSERT_EQ(peers.client.screenshots.size(), 3u);
  EXPECT_EQ(peers.client.screenshots.back(), big);
}

// A flood of chat keeps the newest messages only.
TEST_F(ClientActionsTest, TheChatKeepsTheNewestMessagesAndCountsTheDroppedOnes) {
  const auto limit = static_cast<int>(SessionControl::kMaxChatMessages);
  for (int i = 0; i < limit + 250; ++i) peers.fromHost(control::chat("m" + std::to_string(i), 0));
  settle();
  const auto& chat = peers.clientControl->chatMessages();
  ASSERT_EQ(chat.size(), SessionControl::kMaxChatMessages);
  EXPECT_EQ(chat.front().text, "m250");
  EXPECT_EQ(chat.back().text, "m" + std::to_string(limit + 249));
  EXPECT_EQ(peers.clientControl->chatDropped(), 250);
  peers.clientControl->sendChat("mine");
  EXPECT_EQ(chat.size(), SessionControl::kMaxChatMessages);
  EXPECT_EQ(chat.back(), (ChatMessage{"mine", true}));
  EXPECT_EQ(peers.clientControl->chatDropped(), 251);
}

TEST_F(ClientActionsTest, EndFromTheHostEndsWithoutNotifyingBack) {
  spawn(peers.hostControl->sendEnd("bye"));
  settle();
  // The host's own text "bye" does not reach the trail; the client reports the fixed reason
  // ended_by_host.
  EXPECT_THAT(peers.client.trail, ElementsAre("end ended_by_host false"));
}

TEST_F(ClientActionsTest, MessagesForTheHostAreIgnored) {
  // Control is granted so that the input message below is ignored for its direction and not for a
  // missing right.
  peers.client.session.rights = {SessionRight::control};
  for (const char* m : {R"({"t":"mouse_move","x":0,"y":0})", R"({"t":"hello"})", R"({"t":"record","on":true})",
                        R"({"t":"link_request"})", R"({"t":"linked"})", R"({"t":"screenshot"})"}) {
    peers.fromHost(parse(m));
  }
  settle();
  EXPECT_THAT(peers.client.trail, IsEmpty());
  EXPECT_THAT(peers.client.channel->calls, IsEmpty());
  EXPECT_THAT(peers.client.sentFrames, IsEmpty());
}

// --- Linking, client side -------------------------------------------------------

TEST_F(ClientActionsTest, LinkTokenSettlesThePendingRequestOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    std::optional<std::string> expected;
  };
  // A refusal wins over a token sent with it, and a null token gives the same empty result as a
  // refusal.
  const std::vector<Case> cases = {
      {"token", {R"({"t":"link_token","device_token":"tok-A","refused":false})"}, "tok-A"},
      {"refused", {R"({"t":"link_token","device_token":"tok-A","refused":true})"}, std::nullopt},
      // Only the boolean true refuses.
      {"refused not exactly true", {R"({"t":"link_token","device_token":"tok-A","refused":1})"}, "tok-A"},
      {"null token", {R"({"t":"link_token","device_token":null,"refused":false})"}, std::nullopt},
      {"second answer ignored",
       {R"({"t":"link_token","device_token":"tok-A","refused":false})",
        R"({"t":"link_token","device_token":"tok-B","refused":false})"},
       "tok-A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualScheduler scope;
    test::SessionControlPeers p;
    // The request has to come before the replies, because a token that arrives while no request is
    // pending is dropped.
    auto result = p.clientControl->requestLinkToken();
    for (const auto& reply : c.replies) p.fromHost(parse(reply));
    scope->advance(std::chrono::microseconds(0));
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.await_resume(), c.expected);
  }
}

TEST_F(ClientActionsTest, LinkTokenRequestGivesNothingAfterTenSecondsAndALateTokenIsIgnored) {
  peers.client.deliver = nullptr;  // the host never hears of the request
  auto result = peers.clientControl->requestLinkToken();
  // Stops one millisecond short of the limit: 9999 + 1 = 10000 ms, so the two advances pin the
  // timeout to exactly ten seconds.
  sched->advance(std::chrono::milliseconds(9999));
  EXPECT_FALSE(result.done());
  sched->advance(std::chrono::milliseconds(1));
  // Gives work queued by the expired timer a turn before the result is read.
  sched->advance(std::chrono::microseconds(0));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.await_resume(), std::nullopt);
  peers.fromHost(parse(R"({"t":"link_token","device_token":"late","refused":false})"));
  settle();
  EXPECT_THAT(peers.client.trail, IsEmpty());

  // A new request is answered normally afterwards; a stray answer before it
  // does not settle it.
  peers.fromHost(parse(R"({"t":"link_token","device_token":"stray","refused":false})"));
  settle();
  auto second = peers.clientControl->requestLinkToken();
  peers.fromHost(parse(R"({"t":"link_token","device_token":"fresh","refused":false})"));
  settle();
  ASSERT_TRUE(second.done());
  EXPECT_EQ(second.await_resume(), "fresh");
}

TEST_F(ClientActionsTest, DisposingCancelsAPendingLinkRequestAndSilencesTheProtocol) {
  auto result = peers.clientControl->requestLinkToken();
  // A disposed request ends with CancelledError, whereas a timeout gives an empty result, so a
  // caller can tell the two apart.
  peers.clientControl->dispose();
  settle();
  ASSERT_TRUE(result.done());
  EXPECT_THROW(result.await_resume(), CancelledError);
  peers.fromHost(parse(R"({"t":"chat","text":"late","ts":0})"));
  // After disposal the call neither sends a frame nor adds to the chat list, unlike sendChat() on
  // a closed channel, which still keeps the message.
  peers.clientControl->sendChat("after");
  settle();
  EXPECT_THAT(peers.clientControl->chatMessages(), IsEmpty());
  EXPECT_EQ(peers.client.sentFrames.size(), 1u);  // the link request only
}

}  // namespace
}  // namespace vx
