// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu as the controller's state makes it, each menu command, the
// background mode, relabelling and the refresh debounce, over a headless
// controller with every seam faked and virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/l10n/app_localizations.h"
#include "app/ui/tray/tray_service.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/fake_tray.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ControllerTestRig;
using Kind = rt::TrayMenuItem::Kind;

// One device with its tray; sessions are made against the rig's fakes.
class TrayFixture {
 public:
  // Builds a controller on the rig's fakes, then a tray service that shares the fake tray and
  // window, and installs it with English labels. A registered device goes through rig.start(); the
  // other case only creates and initialises the controller, so it has no ID yet.
  explicit TrayFixture(VirtualScheduler& sched, bool registered = true) : rig(sched) {
    if (registered) {
      c = rig.start();
    } else {
      c = rig.make();
      rig.run(c->init());
    }
    service = TrayService::create(c, tray, rig.window);
    rig.run(service->install(TrayLabels::forLocale("en")));
  }
  // The service is disposed while the rig can still run its work. The virtual scheduler is passed
  // in and must outlive the fixture, so tests declare it first. A test may already have disposed
  // the service; a second time does nothing.
  ~TrayFixture() {
    if (service) rig.run(service->dispose());
  }

  // Applies the edit to a copy of the current settings and hands that to the controller. The menu
  // does not follow until refresh() lets the delay pass.
  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  // Lets the pending refresh run.
  void refresh() { rig.advance(150ms); }

  // A session hosted for kPeerId, accepted without asking and connected.
  std::shared_ptr<SessionEngine> hosted(const std::string& peerName = "front desk") {
    setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
    // The request carries the current session password, which together with the auto-accept
    // setting lets it through without a prompt.
    auto request = rig.request(c->incoming().sessionPassword());
    request.from.name = peerName;
    rig.deliver(request);
    auto& pc = rig.stack->pc();
    // The peer's data channels are announced before the connection reports itself connected.
    for (const char* label : {"control", "files", "stats"}) pc.announce(label);
    pc.setState(webrtc::PeerConnectionState::connected);
    rig.settle();
    // The newest hosted session is the last in the list, so this also works when others exist.
    auto engine = c->sessions().hostSessions().back();
    EXPECT_EQ(engine->phase(), SessionPhase::connected);
    return engine;
  }
  // An outgoing session, accepted by the peer; connected unless told not to.
  std::shared_ptr<SessionEngine> outgoing(const std::string& id, bool connect = true) {
    auto engine = rig.run(c->sessions().connectTo(id, "pw"));
    // The peer's acceptance: it answers the engine's own request ID, grants control and brings its
    // public key. Without the connected state below, the session stays in the connecting phase.
    rig.deliver(AnswerMessage{
        engine->requestId(), true, {SessionRight::control}, std::nullopt, rig.peerKeys.publicKeyBase64()});
    if (connect) {
      rig.stack->pc().setState(webrtc::PeerConnectionState::connected);
      rig.settle();
      EXPECT_EQ(engine->phase(), SessionPhase::connected);
    } else {
      EXPECT_EQ(engine->phase(), SessionPhase::connecting);
    }
    return engine;
  }

  // Finds an entry by key, or null if the menu has none. The pointer goes into the fake tray's
  // current menu, so it must be fetched again after an update.
  const rt::TrayMenuItem* item(const std::string& key) const {
    auto it = std::find_if(tray->menu.begin(), tray->menu.end(), [&](const auto& i) { return i.key == key; });
    return it == tray->menu.end() ? nullptr : &*it;
  }
  std::string label(const std::string& key) const {
    auto* i = item(key);
    // A missing entry gives a visible marker, so a comparison fails with a readable message
    // instead of a null access.
    return i ? i->label : "<absent>";
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    // Separators are shown as "-", so one list comparison checks both the order of the entries and
    // where the groups are split.
    for (const auto& i : tray->menu) out.push_back(i.kind == Kind::Separator ? "-" : i.key);
    return out;
  }

  // Members are destroyed in reverse order: the service goes first and the rig, which everything
  // else runs on, last.
  ControllerTestRig rig;
  std::shared_ptr<AppController> c;
  std::shared_ptr<test::FakeTray> tray = std::make_shared<test::FakeTray>();
  std::shared_ptr<TrayService> service;
};

class TrayServiceTest : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  // Must stay below the scheduler: it is built from it and runs its dispose on it.
  TrayFixture f{*sched};
};

TEST_F(TrayServiceTest, InstallShowsTheIconAndTheFullMenuOfAReachableDevice) {
  EXPECT_EQ(f.tray->icon, "vexel-tray") << "a theme icon name";
  // There is no "end_all" here because no session exists.
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"status", "id", "pw", "-", "open", "copy_id", "renew", "incoming", "-",
                                                "settings", "quit"}));
  EXPECT_EQ(f.label("status"), "Ready to receive connections");
  EXPECT_EQ(f.label("id"), "ID 123 456 782");
  EXPECT_EQ(f.label("pw"), "Password " + f.c->incoming().sessionPassword());
  for (const auto& i : f.tray->menu) {
    SCOPED_TRACE(i.key);
    // The status, ID and password lines and the separators only inform, so they are disabled; all
    // other entries are commands.
    bool information = i.key == "status" || i.key == "id" || i.key == "pw" || i.kind == Kind::Separator;
    EXPECT_EQ(i.disabled, information);
    EXPECT_EQ(i.kind == Kind::Checkbox, i.key == "incoming");
  }
  EXPECT_TRUE(f.item("incoming")->checked);
  EXPECT_TRUE(f.service->installed());
}

TEST(TrayServiceBeforeRegistration, HasNoIdItemAndCannotCopyTheId) {
  ScopedVirtualScheduler sched;
  TrayFixture f(*sched, /*registered=*/false);
  ASSERT_EQ(f.c->identity().vxId(), "");
  EXPECT_EQ(f.item("id"), nullptr);
  // The copy command keeps its place in the menu and is only disabled, unlike the ID line, which
  // is left out.
  ASSERT_NE(f.item("copy_id"), nullptr);
  EXPECT_TRUE(f.item("copy_id")->disabled);
  EXPECT_FALSE(f.tray->click("copy_id"));
  EXPECT_NE(f.item("pw"), nullptr) << "the session password exists before the ID";
}

// The status line and the "end_all" item in each situation.
struct Situation {
  std::string name;
  // Brings a fresh, registered fixture into the situation. The test itself runs the refresh
  // afterwards, so this need not.
  std::function<void(TrayFixture&)> make;
  std::string status;
  bool endAll;
};

class TraySituations : public ::testing::TestWithParam<Situation> {
 protected:
  ScopedVirtualScheduler sched;
};

TEST_P(TraySituations, StatusLineAndEndAllFollowTheControllersState) {
  // Each situation gets its own controller and service, so no state carries over from one to the
  // next.
  TrayFixture f(*sched);
  GetParam().make(f);
  f.refresh();
  EXPECT_EQ(f.label("status"), GetParam().status);
  EXPECT_EQ(f.item("end_all") != nullptr, GetParam().endAll);
  // The service's own status line must agree with the text the menu shows.
  EXPECT_EQ(f.service->statusLine(), GetParam().status);
}

// The cases fix which state wins. A hosted session beats outgoing ones, connected outgoing
// sessions are counted and beat the disabled-access text, and only then do the idle texts apply. A
// session still connecting leaves the idle text but already brings "end_all", as there is
// something to end.
INSTANTIATE_TEST_SUITE_P(
    Situations, TraySituations,
    ::testing::Values(Situation{"Ready", [](TrayFixture&) {}, "Ready to receive connections", false},
                      Situation{
                          "IncomingOff",
                          [](TrayFixture& f) { f.setSettings([](AppSettings& s) { s.acceptsIncoming = false; }); },
                          "Incoming access disabled", false},
                      Situation{"SignalingLost",
                                [](TrayFixture& f) {
                                  f.rig.connector->last().pushClose(1006);
                                  // Lets the controller take in the lost connection before the
                                  // test runs the refresh.
                                  f.rig.settle();
                                },
                                "Offline, retrying", false},
                      Situation{"ControlledWhileOutgoingConnectedToo",
                                [](TrayFixture& f) {
                                  f.outgoing(ControllerTestRig::kOtherPeerId);
                                  // The padded name must appear trimmed as "front desk". In the
                                  // next case the name is a single blank, which trims to nothing,
                                  // so the peer's grouped ID stands in for it.
                                  f.hosted("  front desk ");
                                },
                                "Controlled by front desk", true},
                      Situation{"ControlledByANamelessPeer", [](TrayFixture& f) { f.hosted(" "); },
                                "Controlled by 111 111 118", true},
                      Situation{"TwoOutgoingConnected",
                                [](TrayFixture& f) {
                                  f.outgoing(ControllerTestRig::kPeerId);
                                  f.outgoing(ControllerTestRig::kOtherPeerId);
                                },
                                "2 active session(s)", true},
                      Situation{"OutgoingConnectedWithIncomingOff",
                                [](TrayFixture& f) {
                                  // Turning incoming access off would give the disabled text by
                                  // itself; the connected outgoing session must replace it.
                                  f.setSettings([](AppSettings& s) { s.acceptsIncoming = false; });
                                  f.outgoing(ControllerTestRig::kPeerId);
                                },
                                "1 active session(s)", true},
                      Situation{"OutgoingStillConnecting",
                                [](TrayFixture& f) { f.outgoing(ControllerTestRig::kPeerId, /*connect=*/false); },
                                "Ready to receive connections", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(TrayServiceTest, IncomingTogglesTheStoredSettingAndTheCheckboxAfterTheRefresh) {
  ASSERT_TRUE(f.tray->click("incoming"));
  f.rig.settle();
  EXPECT_FALSE(f.c->settings().acceptsIncoming);
  // Reads the settings back from the store, so a change made only in memory would be noticed.
  EXPECT_FALSE(f.rig.run(f.c->store()->loadSettings()).acceptsIncoming);
  EXPECT_TRUE(f.item("incoming")->checked) << "the menu waits for the refresh";
  // At 149 ms the menu is still the old one, and one more millisecond completes the 150 ms delay.
  f.rig.advance(149ms);
  EXPECT_TRUE(f.item("incoming")->checked);
  f.rig.advance(1ms);
  EXPECT_FALSE(f.item("incoming")->checked);
  EXPECT_EQ(f.label("status"), "Incoming access disabled");

  // The second click must go back to accepting, which shows that the command toggles the stored
  // value and does not just switch it off.
  ASSERT_TRUE(f.tray->click("incoming"));
  f.rig.settle();
  f.refresh();
  EXPECT_TRUE(f.c->settings().acceptsIncoming);
  EXPECT_TRUE(f.item("incoming")->checked);
  EXPECT_EQ(f.label("status"), "Ready to receive connections");
}

TEST_F(TrayServiceTest, RenewGivesANewPasswordThatTheMenuShows) {
  std::string before = f.c->incoming().sessionPassword();
  ASSERT_TRUE(f.tray->click("renew"));
  f.rig.settle();
  // If the password had stayed the same, the label check below would pass without showing
  // anything.
  ASSERT_NE(f.c->incoming().sessionPassword(), before);
  f.refresh();
  EXPECT_EQ(f.label("pw"), "Password " + f.c->incoming().sessionPassword());
}

TEST_F(TrayServiceTest, CopyIdPutsTheGroupedIdOnTheClipboard) {
  ASSERT_TRUE(f.tray->click("copy_id"));
  f.rig.settle();
  // The copied text is grouped with spaces, just as the menu shows it.
  EXPECT_EQ(f.rig.clipboard->writes, (std::vector<std::string>{"123 456 782"}));
}

TEST_F(TrayServiceTest, SettingsShowsTheWindowThenAsksForTheSettingsPage) {
  int requests = 0;
  bool shownFirst = false;
  // The window's state is noted inside the listener, at the moment of the request. Looking at it
  // afterwards would not show that the window came first. The subscription is held in a variable
  // so that it lasts through the click.
  auto sub = f.service->openSettingsRequests().listen([&](const Unit&) {
    ++requests;
    shownFirst = f.rig.window->visible && f.rig.window->focused;
  });
  // The window has to start hidden, or finding it visible later would say nothing about the
  // command.
  ASSERT_FALSE(f.rig.window->visible);
  ASSERT_TRUE(f.tray->click("settings"));
  f.rig.settle();
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(shownFirst);
}

TEST_F(TrayServiceTest, EndAllEndsHostedThenOutgoingSessionsAndLeavesTheMenu) {
  // The outgoing session is made first, so the hosted-first order checked below cannot come from
  // the order of creation.
  auto out = f.outgoing(ControllerTestRig::kOtherPeerId);
  auto host = f.hosted();
  f.refresh();
  ASSERT_NE(f.item("end_all"), nullptr);
  // The count so far is the index of the first new message: with none sent before, the two to
  // check would be 0 and 1.
  auto byesBefore = f.rig.sent("bye").size();

  ASSERT_TRUE(f.tray->click("end_all"));
  f.rig.settle();
  for (const auto& engine : {host, out}) {
    EXPECT_EQ(engine->phase(), SessionPhase::ended);
    // Both kinds get the same reason, the outgoing session too.
    EXPECT_EQ(engine->reason(), "ended_by_host");
  }
  auto byes = f.rig.sent("bye");
  ASSERT_EQ(byes.size(), byesBefore + 2);
  EXPECT_EQ(byes[byesBefore].value("req", ""), host->requestId()) << "hosted sessions end first";
  EXPECT_EQ(byes[byesBefore + 1].value("req", ""), out->requestId());
  // The entry goes only with the next refresh, after the sessions have ended.
  f.refresh();
  EXPECT_EQ(f.item("end_all"), nullptr);
}

TEST_F(TrayServiceTest, QuitEndsSessionsLetsTheWindowCloseRemovesTheIconAndDestroysTheWindow) {
  auto host = f.hosted();
  auto out = f.outgoing(ControllerTestRig::kOtherPeerId);
  // Installing in background mode has already blocked closing, so the later false must come from
  // the quit command.
  ASSERT_TRUE(f.rig.window->preventClose);
  ASSERT_TRUE(f.tray->click("quit"));
  f.rig.settle();
  EXPECT_EQ(host->phase(), SessionPhase::ended);
  EXPECT_EQ(out->phase(), SessionPhase::ended);
  EXPECT_FALSE(f.rig.window->preventClose);
  EXPECT_TRUE(f.tray->destroyed);
  EXPECT_FALSE(f.service->installed());
  EXPECT_TRUE(f.rig.window->destroyed);
  const auto& calls = f.rig.window->calls;
  // Searched from the end to get the last call of each name, as setPreventClose was also called
  // earlier. Distances count backwards: for a list ending in setPreventClose, destroy they are 1
  // and 0, and the larger one is the earlier call.
  auto allow = std::find(calls.rbegin(), calls.rend(), "setPreventClose");
  auto destroy = std::find(calls.rbegin(), calls.rend(), "destroy");
  ASSERT_NE(destroy, calls.rend());
  EXPECT_GT(allow - calls.rbegin(), destroy - calls.rbegin()) << "closing is allowed before the window goes";
}

TEST_F(TrayServiceTest, ClosingHidesTheWindowInBackgroundModeAndEndsTheProgramWithout) {
  f.rig.window->show(true);
  ASSERT_TRUE(f.service->closePrevention());
  ASSERT_TRUE(f.rig.window->preventClose);
  // With closing prevented, the request reaches the service, which hides the window and does not
  // let it be destroyed.
  f.rig.window->requestClose();
  EXPECT_FALSE(f.rig.window->visible);
  EXPECT_FALSE(f.rig.window->destroyed);

  ASSERT_TRUE(f.tray->click("open"));
  f.rig.settle();
  EXPECT_TRUE(f.rig.window->visible);
  EXPECT_TRUE(f.rig.window->focused);

  f.setSettings([](AppSettings& s) { s.runInBackground = false; });
  // The window follows the changed setting only after the refresh, just as the menu does.
  f.refresh();
  EXPECT_FALSE(f.rig.window->preventClose);
  // Nothing prevents closing now, so the same request destroys the window.
  f.rig.window->requestClose();
  EXPECT_TRUE(f.rig.window->destroyed);
}

TEST_F(TrayServiceTest, ALanguageChangeRelabelsEveryItem) {
  // A hosted session makes the menu complete: it adds "end_all" and a status line that contains a
  // name.
  f.hosted();
  f.refresh();
  // The password is the same in both tables, since changing the language must not renew it.
  const std::string pw = f.c->incoming().sessionPassword();
  struct Expected {
    std::string locale;
    std::map<std::string, std::string> labels;
  };
  const Expected languages[] = {
      {"en",
       {{"status", "Controlled by front desk"},
        {"id", "ID 123 456 782"},
        {"pw", "Password " + pw},
        {"open", "Open Vexel"},
        {"copy_id", "Copy my ID"},
        {"renew", "Renew the password"},
        {"incoming", "Accept incoming connections"},
        {"end_all", "End all sessions"},
        {"settings", "Settings"},
        {"quit", "Quit Vexel"}}},
      {"fr",
       {{"status", "Contrôlé par front desk"},
        {"id", "ID 123 456 782"},
        {"pw", "Mot de passe " + pw},
        {"open", "Ouvrir Vexel"},
        {"copy_id", "Copier mon ID"},
        {"renew", "Renouveler le mot de passe"},
        {"incoming", "Accepter les connexions entrantes"},
        {"end_all", "Terminer toutes les sessions"},
        {"settings", "Paramètres"},
        {"quit", "Quitter Vexel"}}},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.locale);
    // Taken anew for each language, so the expected step is 0 for English and 1 for French.
    int updates = f.tray->menuUpdates;
    f.rig.run(f.service->updateLabels(TrayLabels::forLocale(language.locale)));
    // The menu is in English already: the same labels hand over nothing.
    EXPECT_EQ(f.tray->menuUpdates, updates + (language.locale == "en" ? 0 : 1)) << "relabelled at once";
    std::size_t labelled = 0;
    for (const auto& i : f.tray->menu) {
      if (i.kind == Kind::Separator) continue;
      // An entry missing from the table stops the test, and the count after the loop catches a
      // table row with no entry. Together they make the two sets equal.
      ASSERT_TRUE(language.labels.count(i.key)) << i.key;
      EXPECT_EQ(i.label, language.labels.at(i.key)) << i.key;
      ++labelled;
    }
    EXPECT_EQ(labelled, language.labels.size());
  }
  // French status lines without a session.
  f.rig.run(f.c->sessions().hostSessions().back()->end("ended_by_host"));
  // With the session ended, the disabled-access text is no longer hidden behind the name of the
  // controlling peer.
  f.setSettings([](AppSettings& s) { s.acceptsIncoming = false; });
  f.refresh();
  EXPECT_EQ(f.label("status"), "Accès entrant désactivé");
}

TEST_F(TrayServiceTest, ABurstOfNotificationsCostsOneRebuild) {
  int before = f.tray->menuUpdates;
  for (int i = 0; i < 10; ++i) {
    // The ten renewals fall at 0, 10 and so on up to 90 ms, each inside the delay started by the
    // one before.
    if (i > 0) f.rig.advance(10ms);
    f.rig.run(f.c->incoming().renewSessionPassword());
  }
  EXPECT_EQ(f.tray->menuUpdates, before);
  // This is 230 ms after the first renewal but only 140 ms after the last, so a delay counted from
  // the first would already have fired.
  f.rig.advance(140ms);
  EXPECT_EQ(f.tray->menuUpdates, before) << "150 ms after the last change, not the first";
  // Now 240 ms, which is 90 + 150. The whole burst gives a single update, and it carries the
  // latest password.
  f.rig.advance(10ms);
  EXPECT_EQ(f.tray->menuUpdates, before + 1);
  EXPECT_EQ(f.label("pw"), "Password " + f.c->incoming().sessionPassword());
}

// A notification that changes nothing the menu shows (here the settings'
// theme) hands over no menu: the desktop sees no rebuild.
TEST_F(TrayServiceTest, TheMenuIsHandedOverOnlyWhenWhatItShowsChanged) {
  int before = f.tray->menuUpdates;
  // Switches to whichever theme is not set, so the setting really changes and a notification is
  // sent whatever the default is.
  f.setSettings([](AppSettings& s) { s.themeMode = s.themeMode == "dark" ? "light" : "dark"; });
  // Each change gets its own full delay, so both pass through a rebuild of their own and neither
  // hides behind the other.
  f.refresh();
  f.setSettings([](AppSettings& s) { s.showSessionStats = !s.showSessionStats; });
  f.refresh();
  EXPECT_EQ(f.tray->menuUpdates, before);
  // Shows that the counter does move when a visible line changes; without it the check above would
  // also hold for a service that had stopped refreshing.
  f.rig.run(f.c->incoming().renewSessionPassword());
  f.refresh();
  EXPECT_EQ(f.tray->menuUpdates, before + 1) << "the password line changed";
  EXPECT_EQ(f.label("pw"), "Password " + f.c->incoming().sessionPassword());
}

TEST_F(TrayServiceTest, DisposeStopsFollowingTheControllerAndTheWindowAndRemovesTheIcon) {
  // The window is made visible first, so that a handler still hiding it on a close request would
  // be noticed below.
  f.rig.window->show(true);
  f.rig.run(f.service->dispose());
  EXPECT_TRUE(f.tray->destroyed);
  EXPECT_FALSE(f.service->installed());
  int updates = f.tray->menuUpdates;
  // The controller lives on after the dispose and still changes, but its notification must no
  // longer reach the tray.
  f.rig.run(f.c->incoming().renewSessionPassword());
  f.refresh();
  EXPECT_EQ(f.tray->menuUpdates, updates);
  // Closing is still prevented but nobody hides the window any more.
  f.rig.window->requestClose();
  EXPECT_TRUE(f.rig.window->visible);
  f.rig.run(f.service->dispose());  // a second time does nothing
}

TEST(TrayServiceWithoutFacilities, WorksWithNeitherTrayNorWindow) {
  ScopedVirtualScheduler sched;
  ControllerTestRig rig(*sched);
  auto c = rig.start();
  // Null for both facilities. The controller is still there, so the status line can be worked out
  // and the commands accepted.
  auto service = TrayService::create(c, nullptr, nullptr);
  rig.run(service->install(TrayLabels::forLocale("fr")));
  EXPECT_EQ(service->statusLine(), "Prêt à recevoir des connexions");
  // With no tray to click, the handler is called directly. "settings" would normally show the
  // window and "quit" would end by destroying it, so both must cope with having none.
  service->onTrayMenuItemClick("settings");
  service->onTrayMenuItemClick("quit");
  rig.settle();
  EXPECT_FALSE(service->installed());
}

}  // namespace
}  // namespace vx
