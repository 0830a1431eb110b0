// SPDX-License-Identifier: GPL-3.0-or-later
// The shell over a headless controller in a real window: its layouts by
// window size, the status footer, the session list, the request dialogs one
// after the other, deep links, the tray's settings request and the pages.
#include <gtest/gtest.h>

#include <chrono>

#include "app/l10n/app_localizations.h"
#include "app/ui/contacts/contacts_screen.h"
#include "app/ui/history/history_screen.h"
#include "app/ui/home/connect_sheet_panel.h"
#include "app/ui/home/home_screen.h"
#include "app/ui/host/incoming_request_dialog.h"
#include "app/ui/session/session_screen.h"
#include "app/ui/settings/question_dialog.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/shell/shell_layout.h"
#include "app/ui/shell/shell_sessions.h"
#include "app/ui/shell/shell_status.h"
#include "app/ui/tray/tray_service.h"
#include "protocol/vx_ids.h"
#include "tests/ui/shell_view/shell_view_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ControllerTestRig;
using test::ShellViewRig;

// Drives the application shell through injected events and checks the widgets and controller state
// that result. Most tests build a local ShellViewRig on the fixture's virtual scheduler, push
// something in (a link, a peer request, a settings change, a click), let the rig settle, and then
// read the shell again. Two tests check pure rules from tables without a window, and one checks
// session labels with a bare ControllerTestRig. The fixture's scheduler outlives each rig, because
// the rigs are locals of the test bodies. Widget pointers hold only until the next event that may
// rebuild that part of the shell, so many are looked up again after settling.
class AppShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  ScopedVirtualScheduler sched;
  test::ScopedReducedMotion reduced{true};
};

TEST(ShellLayoutRule, WideNeedsAShortSideOf600AndTheSidebarIsCompactBelow800Wide) {
  struct Case {
    int w, h;
    bool wide, compact;
  };
  // The rows sit on both sides of each limit. 800x600 meets both exactly: wide, full sidebar.
  // 799x700 is still wide but one pixel too narrow for the full sidebar. 1200x590 fails on the
  // short side although its width is ample, and 599x900 fails on both counts. The two answers are
  // independent, so all four combinations occur.
  const Case cases[] = {
      {1200, 800, true, false}, {800, 600, true, false},   {799, 700, true, true},
      {790, 700, true, true},   {1200, 590, false, false}, {599, 900, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto l = ShellLayout::forSize(c.w, c.h);
    EXPECT_EQ(l.wide, c.wide);
    EXPECT_EQ(l.compactSidebar, c.compact);
  }
}

TEST(ShellStatusRule, IncomingDisabledWinsThenTheSignalingStateDecidesInBothLanguages) {
  struct Case {
    bool accepts;
    SignalingStatus status;
    const char* en;
    const char* fr;
    bool online;
  };
  // All three signaling states appear under both settings. The refusing rows share one label and
  // are never online, so the setting must be looked at before the signaling state; accepting while
  // connected is the single online row.
  const Case cases[] = {
      {true, SignalingStatus::connected, "Ready to receive connections", "Prêt à recevoir des connexions", true},
      {true, SignalingStatus::connecting, "Connecting to signaling", "Connexion à la signalisation", false},
      {true, SignalingStatus::disconnected, "Offline, retrying", "Hors ligne, nouvelle tentative", false},
      {false, SignalingStatus::connected, "Incoming access disabled", "Accès entrant désactivé", false},
      {false, SignalingStatus::connecting, "Incoming access disabled", "Accès entrant désactivé", false},
      {false, SignalingStatus::disconnected, "Incoming access disabled", "Accès entrant désactivé", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toName(c.status)) + (c.accepts ? " accepting" : " refusing"));
    AppSettings settings;
    settings.acceptsIncoming = c.accepts;
    // The same settings and status are resolved once per language: only the label may differ, so
    // the online flag is compared for both results.
    auto en = ShellStatus::of(settings, c.status, lookupL10n("en"));
    auto fr = ShellStatus::of(settings, c.status, lookupL10n("fr"));
    EXPECT_EQ(en.label, c.en);
    EXPECT_EQ(fr.label, c.fr);
    EXPECT_EQ(en.online, c.online);
    EXPECT_EQ(fr.online, c.online);
  }
}

TEST_F(AppShellTest, AWideWindowShowsTheFullSidebarWithPagesStatusAndVersion) {
  ShellViewRig v(*sched, 1200, 800);
  ASSERT_EQ(v.shell->mode(), AppShell::Mode::pages);
  auto* side = v.shell->sidebar();
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(v.shell->bottomBar(), nullptr);
  EXPECT_FALSE(side->compact());
  // The allocated width is what the layout really gave the sidebar, so this fails if the content's
  // minimum size pushes it wider than the constant.
  EXPECT_EQ(side->get_allocated_width(), ShellSidebar::kWidth);
  std::vector<std::string> labels;
  // The order matters as well as the texts: the tests address items by position, with 0 for Home,
  // 1 for the address book, 2 for History and 3 for Settings.
  for (const auto& item : side->pageItems()) labels.push_back(item->labelText());
  EXPECT_EQ(labels, (std::vector<std::string>{"Home", "Address book", "History", "Settings"}));
  EXPECT_TRUE(side->pageItems()[0]->selected());
  EXPECT_TRUE(side->productName().get_mapped());
  EXPECT_EQ(side->statusLabel().get_text(), "Ready to receive connections");
  EXPECT_TRUE(side->statusDot().online());
  EXPECT_EQ(side->versionLabel().get_text(), "Version " + v.c->identity().appVersion());

  // A click selects the page; the page switcher follows.
  side->pageItems()[2]->clicked();
  v.rig.settle();
  // The selection is kept in three places, the shell, the page switcher and the sidebar items, and
  // a click on an item has to move all of them together.
  EXPECT_EQ(v.shell->selectedPage(), AppShell::kHistoryPage);
  EXPECT_EQ(v.shell->pages()->selected(), AppShell::kHistoryPage);
  EXPECT_TRUE(side->pageItems()[2]->selected());
  EXPECT_FALSE(side->pageItems()[0]->selected());
  // The index alone would not show that the right screen was built for it; the cast gives null for
  // any other page type.
  EXPECT_NE(dynamic_cast<HistoryScreen*>(v.shell->page(AppShell::kHistoryPage)), nullptr);

  // Refusing incoming connections greys the dot whatever signaling says.
  v.setSettings([](AppSettings& s) { s.acceptsIncoming = false; });
  // Signaling was connected before and nothing here changes it, so the new label and the offline
  // dot come from the setting alone.
  EXPECT_EQ(side->statusLabel().get_text(), "Incoming access disabled");
  EXPECT_FALSE(side->statusDot().online());
}

TEST_F(AppShellTest, Width790MakesTheSidebarACompactIconStripAndHeight590ABottomBar) {
  ShellViewRig v(*sched, 1200, 800);
  // A page other than the initial Home is selected first, so that the later checks of item 3 show
  // the selection being carried into each new layout instead of falling back to the default.
  v.shell->selectPage(AppShell::kSettingsPage);
  // Kept only to compare identity at the end. The navigation around the pages changes twice, but
  // the page container must stay the same object, or state held in the pages would be lost.
  auto* pagesBefore = v.shell->pages();

  v.resize(790, 700);
  // Looked up again after the resize, since the navigation widget depends on the layout: in the
  // next size sidebar() is null and a bottom bar takes its place.
  auto* side = v.shell->sidebar();
  ASSERT_NE(side, nullptr);
  // A GTK widget reports a width of 1 until it has been given its first real allocation, so the
  // exact width is read only once it has grown past that.
  v.settleUntil([&] { return side->get_allocated_width() > 1; });
  EXPECT_TRUE(side->compact());
  EXPECT_EQ(side->get_allocated_width(), ShellSidebar::kCompactWidth);
  // In the compact strip the texts are unmapped, not shortened. The dot stays on screen, and the
  // page name moves to the tooltip, which is then the way to read it.
  EXPECT_FALSE(side->productName().get_mapped());
  EXPECT_FALSE(side->statusLabel().get_mapped());
  EXPECT_TRUE(side->statusDot().get_mapped());
  EXPECT_EQ(side->pageItems()[1]->get_tooltip_text(), "Address book");
  EXPECT_TRUE(side->pageItems()[3]->selected());

  // 1200 is wide enough for a full sidebar, but the short side of 590 is under 600, so the bottom
  // bar is used.
  v.resize(1200, 590);
  EXPECT_EQ(v.shell->sidebar(), nullptr);
  auto* bar = v.shell->bottomBar();
  ASSERT_NE(bar, nullptr);
  v.settleUntil([&] { return bar->get_allocated_height() > 1; });
  EXPECT_EQ(bar->get_allocated_height(), ShellBottomBar::kHeight);
  ASSERT_EQ(bar->size(), 4u);
  EXPECT_EQ(bar->destination(0).get_tooltip_text(), "Home");
  // The bar uses the same page order as the sidebar, so Settings, chosen before either resize, is
  // still number 3.
  EXPECT_TRUE(bar->isSelected(3));
  bar->destination(1).clicked();
  v.rig.settle();
  EXPECT_EQ(v.shell->selectedPage(), AppShell::kContactsPage);
  EXPECT_TRUE(bar->isSelected(1));
  EXPECT_EQ(v.shell->pages(), pagesBefore) << "the pages survive every change of layout";
}

TEST_F(AppShellTest, TheSessionListNamesOpenOutgoingSessionsAndOpensThem) {
  ShellViewRig v(*sched, 1200, 800);
  auto* side = v.shell->sidebar();
  EXPECT_TRUE(side->sessionItems().empty());
  EXPECT_FALSE(side->sessionsHeading().get_visible());

  // Unknown peer name: the grouped identifier; still requesting: no dot.
  auto first = v.rig.run(v.c->sessions().connectTo(ControllerTestRig::kPeerId, "pw"));
  v.rig.settle();
  ASSERT_EQ(side->sessionItems().size(), 1u);
  EXPECT_EQ(side->sessionItems()[0]->labelText(), "111 111 118");
  EXPECT_EQ(side->sessionItems()[0]->dot(), nullptr);
  EXPECT_EQ(side->sessionsHeading().get_text(), "SESSIONS");
  EXPECT_TRUE(side->sessionsHeading().get_visible());

  // Accepted and connected: a pulsing dot.
  v.rig.deliver(
      AnswerMessage{first->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  // The answer has to be delivered first: it takes the session out of the requesting phase, and
  // the connection state then completes it. The dot is checked only after both.
  v.rig.stack->pc().setState(webrtc::PeerConnectionState::connected);
  v.rig.settle();
  ASSERT_EQ(first->phase(), SessionPhase::connected);
  ASSERT_NE(side->sessionItems()[0]->dot(), nullptr);
  EXPECT_TRUE(side->sessionItems()[0]->dot()->online());
  // Being connected does not select the entry, as no session screen has been opened yet.
  EXPECT_FALSE(side->sessionItems()[0]->selected());

  // This session is never answered. It has to stay in its waiting phase, because the cancel step
  // below needs the connecting view, which is shown while waiting.
  auto second = v.rig.run(v.c->sessions().connectTo(ControllerTestRig::kOtherPeerId, "pw"));
  v.rig.settle();
  ASSERT_EQ(side->sessionItems().size(), 2u);
  EXPECT_EQ(side->sessionItems()[1]->labelText(), "222 222 226");

  // A click opens the session screen over the shell; a second click brings
  // the same screen forward instead of a second one.
  side->sessionItems()[1]->clicked();
  v.rig.settle();
  ASSERT_EQ(v.shell->sessionPages().size(), 1u);
  auto* page = dynamic_cast<SessionScreen*>(v.shell->sessionPages()[0].widget.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->engine(), second);
  EXPECT_EQ(v.shell->get_visible_child(), page);
  // Stands in for the second click by asking the shell directly. The session already has a page,
  // so the count must remain 1.
  v.shell->openSession(second);
  v.rig.settle();
  EXPECT_EQ(v.shell->sessionPages().size(), 1u);
  // Cancel while waiting ends the session, removes it and leaves the screen.
  ASSERT_NE(page->connectingView(), nullptr);
  page->connectingView()->cancelButton().button().clicked();
  // Waits for the page to go instead of settling once, since ending the session and removing its
  // screen take several steps. The check that follows reports the failure if the wait runs out.
  v.rig.settleUntil([&] { return v.shell->sessionPages().empty(); });
  EXPECT_TRUE(v.shell->sessionPages().empty());
  EXPECT_EQ(v.shell->get_visible_child_name(), "main");
  EXPECT_EQ(second->phase(), SessionPhase::ended);
  // The session left over is the first one, still connected; cancelling the second must not touch
  // it.
  EXPECT_EQ(v.c->sessions().clientSessions().size(), 1u);

  // A session that ends while no screen shows it leaves the list and the
  // controller, once archived.
  v.rig.run(first->end("ended_by_client"));
  v.rig.settle();
  EXPECT_TRUE(side->sessionItems().empty());
  EXPECT_TRUE(v.c->sessions().clientSessions().empty());
  // The test's own handle keeps the engine reachable after the controller has dropped it, which is
  // what allows its disposal to be checked.
  EXPECT_TRUE(first->disposed());
}

TEST(ShellSessionNames, ThePeersNameWinsOverItsIdentifier) {
  ScopedVirtualScheduler sched;
  ControllerTestRig rig(*sched);
  auto c = rig.start();
  test::ScopedReducedMotion reduced(true);
  // A hosted session knows the visitor's name from the request.
  rig.run(c->updateSettings(c->settings().copyWith([](AppSettings& s) { s.autoAcceptSessionPassword = true; })));
  // Carrying the current session password, with auto-accept switched on above, lets the request
  // become a hosted session without any dialog being answered.
  auto request = rig.request(c->incoming().sessionPassword());
  request.from.name = "front desk";
  rig.deliver(request);
  rig.settle();
  ASSERT_EQ(c->sessions().hostSessions().size(), 1u);
  EXPECT_EQ(ShellSessions::label(*c->sessions().hostSessions()[0]), "front desk");
  auto out = rig.run(c->sessions().connectTo(ControllerTestRig::kOtherPeerId, "pw"));
  // No name is known for this peer, so the label falls back to the identifier in groups of three:
  // 222222226 becomes 222 222 226.
  EXPECT_EQ(ShellSessions::label(*out), "222 222 226");
}

// The request dialog panels currently shown in the window.
std::vector<IncomingRequestDialog*> dialogs(ShellViewRig& v) { return test::findAll<IncomingRequestDialog>(v.window); }

TEST_F(AppShellTest, TwoRequestsAreShownOneAfterTheOtherAndALateOneAfterThem) {
  ShellViewRig v(*sched, 1200, 800);
  auto a = v.rig.request(v.c->incoming().sessionPassword(), ControllerTestRig::kPeerId);
  a.from.name = "Alice";
  auto b = v.rig.request(v.c->incoming().sessionPassword(), ControllerTestRig::kOtherPeerId);
  // An empty name is set on purpose, to reach the fallback to the identifier in the second dialog.
  b.from.name = "";
  v.rig.deliver(a);
  v.rig.deliver(b);
  v.rig.settle();
  ASSERT_EQ(v.c->incoming().requests().size(), 2u);
  // The loop keeps running as long as requests are waiting. Both are already in the controller's
  // list here, though only the first has a dialog.
  EXPECT_TRUE(v.shell->requestLoop().running());
  auto shown = dialogs(v);
  ASSERT_EQ(shown.size(), 1u) << "one dialog at a time";
  EXPECT_EQ(shown[0]->nameLabel().get_text(), "Alice");
  EXPECT_EQ(shown[0]->idLabel().get_text(), "ID 111 111 118");

  shown[0]->refuseButton().button().clicked();
  v.rig.settle();
  ASSERT_EQ(v.rig.answersFor(a.req).size(), 1u);
  EXPECT_EQ(v.rig.answersFor(a.req)[0]["accepted"], false);
  // Searched again because the refused dialog is gone; the pointers found before the click must
  // not be used any more.
  shown = dialogs(v);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->nameLabel().get_text(), "222 222 226") << "no name: the grouped identifier";

  // A third request while the second dialog is open waits for it.
  auto late = v.rig.request(v.c->incoming().sessionPassword(), "333333334");
  late.from.name = "Carol";
  v.rig.deliver(late);
  v.rig.settle();
  ASSERT_EQ(dialogs(v).size(), 1u);
  EXPECT_EQ(dialogs(v)[0]->nameLabel().get_text(), "222 222 226");

  dialogs(v)[0]->acceptButton().button().clicked();
  v.rig.settle();
  ASSERT_EQ(v.rig.answersFor(b.req).size(), 1u);
  EXPECT_EQ(v.rig.answersFor(b.req)[0]["accepted"], true);
  ASSERT_EQ(dialogs(v).size(), 1u);
  EXPECT_EQ(dialogs(v)[0]->nameLabel().get_text(), "Carol");

  // A request the controller expires closes its dialog without an answer.
  v.rig.advance(std::chrono::milliseconds((late.expiresIn + 1) * 1000));
  // Time is virtual, so nothing really waits. The advance before this one goes one second past the
  // expiry: an expiresIn of 60 would give (60 + 1) * 1000 = 61000 ms.
  v.rig.advance(1s);
  EXPECT_TRUE(dialogs(v).empty());
  EXPECT_FALSE(v.shell->requestLoop().running());
  // Passes when there is no answer at all and also when there is a refusal; what must not happen
  // is that an expired request is accepted.
  for (const auto& answer : v.rig.answersFor(late.req)) EXPECT_NE(answer["accepted"], true);
}

TEST_F(AppShellTest, AHostedSessionPutsABannerOverThePagesOrOnlyTheMiniViewInCompactHostMode) {
  ShellViewRig v(*sched, 1200, 800);
  // Auto-accept turns each delivered request into a session without a dialog. The compact host
  // window is turned off first, so that the banner can be seen over the pages.
  v.setSettings([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
  });
  // Plays a whole visit: request, data channels, connected peer connection. It returns the newest
  // hosted session, which relies on auto-accept having created one, because back() needs a list
  // that is not empty.
  auto hostOnce = [&](const std::string& name) {
    auto request = v.rig.request(v.c->incoming().sessionPassword());
    request.from.name = name;
    v.rig.deliver(request);
    auto& pc = v.rig.stack->pc();
    for (const char* label : {"control", "files", "stats"}) pc.announce(label);
    pc.setState(webrtc::PeerConnectionState::connected);
    v.rig.settle();
    return v.c->sessions().hostSessions().back();
  };
  auto first = hostOnce("front desk");
  ASSERT_EQ(first->phase(), SessionPhase::connected);
  EXPECT_EQ(v.shell->mode(), AppShell::Mode::pages);
  EXPECT_EQ(v.shell->bannerCount(), 1u);
  v.rig.run(first->end("ended_by_host"));
  v.rig.settle();
  EXPECT_EQ(v.shell->bannerCount(), 0u);

  // With the compact host window the whole window is the mini view, and the
  // pages come back afresh afterwards.
  v.setSettings([](AppSettings& s) { s.miniWhenHosted = true; });
  auto second = hostOnce("front desk");
  ASSERT_TRUE(v.c->incoming().hostWindow().active());
  EXPECT_EQ(v.shell->mode(), AppShell::Mode::mini);
  ASSERT_NE(v.shell->miniView(), nullptr);
  EXPECT_TRUE(v.shell->miniView()->get_mapped());
  // Unlike a resize, which keeps the pages, the mini view does away with them. A page pointer
  // taken before a hosted session must therefore not be used after it.
  EXPECT_EQ(v.shell->pages(), nullptr);
  v.rig.run(second->end("ended_by_host"));
  v.rig.settle();
  EXPECT_EQ(v.shell->mode(), AppShell::Mode::pages);
  EXPECT_NE(v.shell->pages(), nullptr);
}

TEST_F(AppShellTest, EveryDeepLinkIsHonouredTheSameOneAgainToo) {
  ShellViewRig v(*sched, 1200, 800);
  v.rig.links->emitLink("vexel://111111118?pw=s3cret");
  v.rig.settle();
  ASSERT_EQ(v.c->sessions().clientSessions().size(), 1u);
  auto connects = v.rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["host_id"], "111111118");
  EXPECT_FALSE(v.c->pendingLink().has_value()) << "the shell took the link";
  ASSERT_EQ(v.shell->sessionPages().size(), 1u) << "the session is opened";
  // The shell remembers the identifier of the last link, but that memory must not be used to drop
  // a repeated link, as the rest of this test shows.
  EXPECT_EQ(v.shell->deepLinks().lastIdentifier(), std::optional<std::string>("111111118"));

  // Again while that session lives: it is shown, not connected twice.
  v.rig.links->emitLink("vexel://111111118?pw=s3cret");
  v.rig.settle();
  EXPECT_FALSE(v.c->pendingLink().has_value()) << "taken, not left pending";
  EXPECT_EQ(v.rig.sent("connect").size(), 1u);
  EXPECT_EQ(v.shell->sessionPages().size(), 1u);

  // Once it has ended, the same link connects again, and again.
  for (int round = 2; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Fetched in each round, because the previous session has ended and the link has since created
    // a new one.
    auto last = v.c->sessions().clientSessions().back();
    v.rig.run(last->end("ended_by_client"));
    v.rig.settle();
    v.rig.links->emitLink("vexel://111111118?pw=s3cret");
    v.rig.settle();
    EXPECT_FALSE(v.c->pendingLink().has_value());
    // The round number is also the expected total: one connect was sent before the loop, so round
    // 2 expects 2 and round 3 expects 3.
    EXPECT_EQ(v.rig.sent("connect").size(), static_cast<std::size_t>(round));
  }
}

TEST_F(AppShellTest, ADeepLinkWithoutPasswordOpensTheConnectSheetWithTheIdentifier) {
  ShellViewRig v(*sched, 1200, 800);
  v.rig.links->emitLink("vexel://222222226");
  v.rig.settle();
  EXPECT_TRUE(v.c->sessions().clientSessions().empty());
  auto sheets = test::findAll<ConnectSheetPanel>(v.window);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->idLabel().text(), "222 222 226");
  ASSERT_NE(sheets[0]->passwordEntry(), nullptr);
  // The link carried no password, so the field is left for the user to fill, while the identifier
  // is already set.
  EXPECT_EQ(sheets[0]->passwordEntry()->get_text(), "");

  // Connect from the sheet: a session and its page.
  sheets[0]->passwordEntry()->set_text("abc123");
  sheets[0]->connectButton().button().clicked();
  v.rig.settle();
  ASSERT_EQ(v.c->sessions().clientSessions().size(), 1u);
  EXPECT_EQ(test::findAll<ConnectSheetPanel>(v.window).size(), 1u) << "until the host answers";
  auto engine = v.c->sessions().clientSessions().back();
  // The host's acceptance is what closes the sheet and leaves the session page; sending the
  // connect request alone keeps the sheet open.
  v.rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  v.rig.settle();
  EXPECT_TRUE(test::findAll<ConnectSheetPanel>(v.window).empty());
  EXPECT_EQ(v.shell->sessionPages().size(), 1u);
}

// A link for a device on another server never reaches this server: the user
// is asked first; "Cancel" leaves everything as it was, "Switch" moves the
// device and opens the connect sheet, which waits for the new registration.
TEST_F(AppShellTest, ADeepLinkNamingAnotherServerAsksBeforeMovingAndNeverConnectsHere) {
  ShellViewRig v(*sched, 1200, 800);
  // The number of signaling channels opened so far. If it is unchanged after "Cancel", the device
  // has not reconnected anywhere.
  const std::size_t channels = v.rig.connector->channels().size();
  v.rig.links->emitLink("vexel://111111118?pw=s3cret&server=vx.example.org");
  v.rig.settle();
  auto questions = test::findAll<QuestionPanel>(v.window);
  ASSERT_EQ(questions.size(), 1u);
  questions[0]->noButton().button().clicked();
  v.rig.settle();
  EXPECT_TRUE(v.rig.sent("connect").empty());
  EXPECT_FALSE(v.c->settings().server.names());
  EXPECT_EQ(v.rig.connector->channels().size(), channels);

  v.rig.links->emitLink("vexel://222222226?pw=s3cret&server=vx.example.org");
  v.rig.settle();
  questions = test::findAll<QuestionPanel>(v.window);
  ASSERT_EQ(questions.size(), 1u);
  questions[0]->yesButton().button().clicked();
  v.rig.settle();
  // The link did contain a password, yet nothing is sent: after the switch the sheet is shown and
  // the user still has to confirm there.
  EXPECT_TRUE(v.rig.sent("connect").empty());
  EXPECT_EQ(v.c->settings().server.signalingUrl, "wss://vx.example.org/v1/ws");
  EXPECT_EQ(v.rig.connector->last().url(), "wss://vx.example.org/v1/ws");
  auto sheets = test::findAll<ConnectSheetPanel>(v.window);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->idLabel().text(), "222 222 226");
  EXPECT_EQ(v.c->linkServer(), "vx.example.org");

  // A link of the server the device is on now connects as any other.
  v.rig.links->emitLink("vexel://111111118?pw=s3cret&server=vx.example.org");
  v.rig.settle();
  // The link names the server that linkServer() now reports, so there is nothing to ask.
  EXPECT_TRUE(test::findAll<QuestionPanel>(v.window).empty());
}

TEST_F(AppShellTest, TheTrayIsInstalledOnceAndRelabelledAndItsSettingsEntrySelectsSettings) {
  ShellViewRig v(*sched, 1200, 800);
  ASSERT_NE(v.shell->tray(), nullptr);
  // The tray is refreshed after a delay, so virtual time has to be moved on by that delay before
  // its state is read, here and again after the language change.
  v.rig.advance(TrayService::kRefreshDelay);
  EXPECT_TRUE(v.shell->tray()->installed());
  EXPECT_EQ(v.shell->tray()->statusLine(), "Ready to receive connections");

  ASSERT_TRUE(v.tray->click("settings"));
  v.rig.settle();
  EXPECT_EQ(v.shell->selectedPage(), AppShell::kSettingsPage);

  v.setSettings([](AppSettings& s) { s.locale = "fr"; });
  v.rig.advance(TrayService::kRefreshDelay);
  EXPECT_EQ(v.shell->tray()->statusLine(), "Prêt à recevoir des connexions");
  // One locale change has to reach the tray, the page items and the status text of a shell that is
  // already open, without rebuilding the window.
  EXPECT_EQ(v.shell->sidebar()->pageItems()[0]->labelText(), "Accueil");
  EXPECT_EQ(v.shell->sidebar()->statusLabel().get_text(), "Prêt à recevoir des connexions");
}

TEST_F(AppShellTest, ThePagesShowTheDeviceTheContactsAndChangeTheSettings) {
  ShellViewRig v(*sched, 1200, 800);
  auto* home = dynamic_cast<HomeScreen*>(v.shell->page(AppShell::kHomePage));
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->deviceCard().idBox().shownId(), "123 456 782");
  EXPECT_EQ(home->deviceCard().passwordLabel().get_text(), v.c->incoming().sessionPassword());
  // Copied before the renewal, so that the check shows a real change and not merely a card that
  // agrees with the controller.
  std::string before = v.c->incoming().sessionPassword();
  v.rig.run(v.c->incoming().renewSessionPassword());
  EXPECT_NE(v.c->incoming().sessionPassword(), before);
  EXPECT_EQ(home->deviceCard().passwordLabel().get_text(), v.c->incoming().sessionPassword());

  auto* contacts = dynamic_cast<ContactsScreen*>(v.shell->page(AppShell::kContactsPage));
  ASSERT_NE(contacts, nullptr);
  EXPECT_NE(contacts->emptyState(), nullptr);
  Contact bob;
  bob.vxId = ControllerTestRig::kPeerId;
  bob.name = "Bob";
  Contact ann;
  ann.vxId = ControllerTestRig::kOtherPeerId;
  ann.name = "Ann";
  v.rig.run(v.c->account().saveContact(bob));
  v.rig.run(v.c->account().saveContact(ann));
  std::vector<std::string> names;
  for (auto* row : contacts->rows()) names.push_back(row->contact().name);
  // Bob was saved first and Ann second, so this order shows that the list is sorted by name and
  // not by time of saving.
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(contacts->emptyState(), nullptr);

  auto* settings = dynamic_cast<SettingsScreen*>(v.shell->page(AppShell::kSettingsPage));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->profile().languageChoice().get_active_id(), "en");
  // Setting the active entry emits the combo box's change signal, just as a choice by the user
  // does, so the page's own handler is what stores the setting.
  settings->profile().themeChoice().set_active_id("dark");
  v.rig.settle();
  EXPECT_EQ(v.c->settings().themeMode, "dark");
  settings->security().incomingSwitch().control().set_active(false);
  v.rig.settle();
  EXPECT_FALSE(v.c->settings().acceptsIncoming);
  settings->profile().languageChoice().set_active_id("fr");
  v.rig.settle();
  EXPECT_EQ(v.c->settings().locale, "fr");
  EXPECT_EQ(settings->title().get_text(), "Paramètres");
  // Relabelling the choices for the new language must not count as a new choice. Dark was picked
  // before the switch to French, so a reset would show both here and in the stored setting.
  EXPECT_EQ(settings->profile().themeChoice().get_active_id(), "dark") << "relabelling keeps the choice";
  EXPECT_EQ(v.c->settings().themeMode, "dark");
}

}  // namespace
}  // namespace vx
