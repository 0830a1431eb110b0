// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen in the shell over a headless controller with faked seams:
// its two layouts, connecting from the control card (an invalid or own ID,
// the rights of "Transfer files only" and "View only"), the connect sheet's
// automatic paths (an open session, a remembered password kept or forgotten,
// the account's trusted path and its refusal, a trusted contact), the
// permissions box, the address-book card and the hosted-session card.
// Screenshots of each layout in both languages and brightnesses.
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/home/connect_sheet_panel.h"
#include "app/ui/home/home_screen.h"
#include "app/ui/permissions/permissions_wizard.h"
#include "protocol/vx_ids.h"
#include "tests/support/loop.h"
#include "tests/ui/shell_view/shell_view_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ControllerTestRig;
using test::ShellViewRig;

// Drives the home screen through its own widgets and checks what it sends, stores and shows. A
// test builds a ShellViewRig on the virtual scheduler, sets text and clicks buttons, lets the rig
// settle, then reads the sent "connect" messages, the open sheets and the shell's session pages.
// The other side is played by messages handed to rig.deliver(): presence, incoming requests, and
// answers that carry the engine's own request ID. Actions that start asynchronous work need
// settle() before their result is read. The fixture's scheduler outlives the rig, which is a local
// of the test.
class HomeScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  void SetUp() override { theme.applyNow(false); }
  ScopedVirtualScheduler sched;
  test::ScopedReducedMotion reduced{true};
  // The screenshots show the product's own look.
  VxThemeManager theme;
};

HomeScreen& homeOf(ShellViewRig& v) {
  auto* home = dynamic_cast<HomeScreen*>(v.shell->page(AppShell::kHomePage));
  EXPECT_NE(home, nullptr);
  return *home;
}

// Searches the window's tree on each call, so an empty result means that no sheet is open now.
// Pointers from an earlier call are not to be used once their sheet has closed.
std::vector<ConnectSheetPanel*> sheets(ShellViewRig& v) { return test::findAll<ConnectSheetPanel>(v.window); }

// Types an ID into the control card and presses one of its buttons.
void connectFromCard(ShellViewRig& v, const std::string& id, Gtk::Button* button = nullptr) {
  auto& card = homeOf(v).controlCard();
  card.idField().setText(id);
  // Without a button the card's main one is pressed, which asks for the full set of rights; the
  // callers that pass one take it from the same card.
  if (button) {
    button->clicked();
  } else {
    card.connectButton().button().clicked();
  }
  v.rig.settle();
}

// Fills the sheet's password and presses Connect.
void connectFromSheet(ShellViewRig& v, const std::string& password) {
  auto open = sheets(v);
  // A failed ASSERT leaves only this helper, not the test that called it. The helper needs exactly
  // one open sheet with a password field, so it doesn't fit the sheet of a trusted contact, which
  // has none.
  ASSERT_EQ(open.size(), 1u);
  ASSERT_NE(open[0]->passwordEntry(), nullptr);
  open[0]->passwordEntry()->set_text(password);
  open[0]->connectButton().button().clicked();
  v.rig.settle();
}

// The remote device accepts the newest request.
void acceptLatest(ShellViewRig& v) {
  auto engine = v.c->sessions().clientSessions().back();
  v.rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  v.rig.settle();
}

// Keeps the order of the message, so a comparison with a list of rights checks their order too.
std::vector<std::string> rightsOf(const Json& connect) {
  std::vector<std::string> out;
  for (const auto& r : connect["rights"]) out.push_back(r.get<std::string>());
  return out;
}

// Where a widget's top-left corner is in the window.
std::pair<int, int> placeOf(Gtk::Widget& w, Gtk::Window& window) {
  int x = 0;
  int y = 0;
  w.translate_coordinates(window, 0, 0, x, y);
  return {x, y};
}

// The page (the window less the sidebar) decides, not the window.
TEST_F(HomeScreenTest, TheFirstTwoCardsStandSideBySideOnAPageFrom700WideAndAreStackedBelow) {
  ShellViewRig v(*sched, 1200, 800);
  auto& home = homeOf(v);
  EXPECT_TRUE(home.sideBySide());
  auto device = placeOf(home.deviceCard(), v.window);
  auto control = placeOf(home.controlCard(), v.window);
  auto book = placeOf(home.addressBookCard(), v.window);
  EXPECT_EQ(device.second, control.second) << "top-aligned";
  // Left edges lie one card width plus the gap apart; the tolerance of 1 allows for a width that
  // doesn't halve evenly.
  EXPECT_NEAR(control.first - device.first, home.deviceCard().get_allocated_width() + HomeScreen::kGap, 1);
  EXPECT_NEAR(home.deviceCard().get_allocated_width(), home.controlCard().get_allocated_width(), 1);
  EXPECT_NEAR(home.addressBookCard().get_allocated_width(),
              2 * home.deviceCard().get_allocated_width() + HomeScreen::kGap, 1)
      << "the address book spans both";
  EXPECT_GT(book.second, device.second);

  // A window of 690 can't hold a page of 700, whatever the sidebar takes.
  v.resize(690, 800);
  v.settleUntil([&] { return !home.sideBySide(); });
  v.rig.settle();
  EXPECT_FALSE(home.sideBySide());
  device = placeOf(home.deviceCard(), v.window);
  control = placeOf(home.controlCard(), v.window);
  EXPECT_EQ(device.first, control.first);
  EXPECT_EQ(control.second, device.second + home.deviceCard().get_allocated_height() + HomeScreen::kGap);
  v.resize(900, 800);
  v.settleUntil([&] { return home.sideBySide(); });
  EXPECT_TRUE(home.sideBySide());
  EXPECT_GE(home.get_allocated_width(), HomeScreen::kSideBySideWidth);
}

TEST_F(HomeScreenTest, AnInvalidOrOwnIdIsRefusedWithASnackAndAValidOneOpensTheSheet) {
  ShellViewRig v(*sched, 1200, 800);
  connectFromCard(v, "111 111 119");
  EXPECT_EQ(test::snackText(v.window), "This ID does not exist.");
  EXPECT_TRUE(sheets(v).empty());
  EXPECT_EQ(homeOf(v).controlCard().idField().text(), "111 111 119") << "the field is left as typed";

  connectFromCard(v, ControllerTestRig::kLocalId);
  EXPECT_EQ(test::snackText(v.window), "This ID belongs to this device.");
  EXPECT_TRUE(sheets(v).empty());

  connectFromCard(v, ControllerTestRig::kPeerId);
  auto open = sheets(v);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->titleLabel().get_text(), "Control a device");
  EXPECT_EQ(open[0]->idLabel().text(), "111 111 118");
  ASSERT_NE(open[0]->passwordEntry(), nullptr);
  EXPECT_TRUE(open[0]->passwordEntry()->is_focus()) << "the password field has the keyboard";
  EXPECT_TRUE(open[0]->passwordEntry()->get_visibility()) << "shown in clear";
  ASSERT_NE(open[0]->rememberSwitch(), nullptr);
  EXPECT_FALSE(open[0]->rememberSwitch()->get_active());
  test::saveScreenshot(v.window, "home_connect_sheet_en");

  // A blank password does nothing and says nothing.
  connectFromSheet(v, "   ");
  EXPECT_TRUE(v.rig.sent("connect").empty());
  EXPECT_EQ(sheets(v).size(), 1u);

  connectFromSheet(v, " abc123 ");
  auto connects = v.rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["host_id"], ControllerTestRig::kPeerId);
  EXPECT_EQ(connects[0]["auth"]["kind"], "session");
  EXPECT_EQ(rightsOf(connects[0]), (std::vector<std::string>{"control", "files", "clipboard", "audio"}));
  EXPECT_EQ(sheets(v).size(), 1u) << "the sheet waits for the host's answer";
  EXPECT_TRUE(sheets(v)[0]->busy());
  EXPECT_TRUE(sheets(v)[0]->refusalLabel().get_visible());
  EXPECT_EQ(sheets(v)[0]->refusalLabel().get_text(), "Waiting for acceptance on the remote device");
  acceptLatest(v);
  EXPECT_TRUE(sheets(v).empty()) << "the sheet closes once the host accepts";
  EXPECT_EQ(v.shell->sessionPages().size(), 1u) << "and the session opens";
  // Not remembered without the switch.
  auto remembered = v.rig.run(v.c->store()->loadRemotePassword(ControllerTestRig::kPeerId));
  EXPECT_EQ(remembered, std::nullopt);
}

TEST_F(HomeScreenTest, TransferFilesOnlyAndViewOnlyAskForOnlyTheirRight) {
  struct Case {
    const char* id;
    bool files;
    std::vector<std::string> rights;
  };
  const Case cases[] = {{ControllerTestRig::kPeerId, true, {"files"}},
                        {ControllerTestRig::kOtherPeerId, false, {"clipboard"}}};
  ShellViewRig v(*sched, 1200, 800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto& card = homeOf(v).controlCard();
    connectFromCard(v, c.id, c.files ? &card.filesOnlyButton() : &card.viewOnlyButton());
    connectFromSheet(v, "abc123");
    auto connects = v.rig.sent("connect");
    ASSERT_FALSE(connects.empty());
    EXPECT_EQ(connects.back()["host_id"], c.id);
    EXPECT_EQ(rightsOf(connects.back()), c.rights);
    acceptLatest(v);
  }
  EXPECT_EQ(homeOf(v).controlCard().filesOnlyButton().get_label(), "Transfer files only");
  EXPECT_EQ(homeOf(v).controlCard().viewOnlyButton().get_label(), "View only");
}

TEST_F(HomeScreenTest, TheSheetsRecordingChoiceStartsOffAndAddsTheRecordRightToWhatIsAsked) {
  struct Case {
    const char* id;
    bool filesOnly;
    std::vector<std::string> rights;
  };
  const Case cases[] = {
      {ControllerTestRig::kPeerId, false, {"control", "files", "clipboard", "audio", "record"}},
      {ControllerTestRig::kOtherPeerId, true, {"files", "record"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A window of its own: the sheet stays open until the host answers.
    ShellViewRig v(*sched, 1200, 800);
    auto& card = homeOf(v).controlCard();
    connectFromCard(v, c.id, c.filesOnly ? &card.filesOnlyButton() : nullptr);
    auto open = sheets(v);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->recordingChoice().get_label(), "Ask to record the session");
    EXPECT_FALSE(open[0]->recordingChoice().get_active()) << "recording is asked for only when chosen";
    open[0]->recordingChoice().set_active(true);
    connectFromSheet(v, "abc123");
    auto connects = v.rig.sent("connect");
    ASSERT_FALSE(connects.empty());
    EXPECT_EQ(rightsOf(connects.back()), c.rights);
  }
}

TEST_F(HomeScreenTest, AnOpenSessionToTheDeviceIsBroughtToTheFrontInsteadOfConnectingAgain) {
  ShellViewRig v(*sched, 1200, 800);
  // Opened through the controller and not the card, so the one "connect" message counted below is
  // this one.
  auto engine = v.rig.run(v.c->sessions().connectTo(ControllerTestRig::kPeerId, "pw"));
  v.rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  v.rig.settle();
  ASSERT_EQ(v.c->sessions().sessionTo(ControllerTestRig::kPeerId), engine);
  // Dashes instead of spaces: the typed form is still recognised as the same peer.
  connectFromCard(v, "111-111-118");
  EXPECT_TRUE(sheets(v).empty());
  EXPECT_EQ(v.rig.sent("connect").size(), 1u);
  ASSERT_EQ(v.shell->sessionPages().size(), 1u);
}

TEST_F(HomeScreenTest, ARememberedPasswordConnectsWithoutTheSheetAndIsForgottenOnceRefused) {
  ShellViewRig v(*sched, 1200, 800);
  v.rig.run(v.c->store()->saveRemotePassword(ControllerTestRig::kPeerId, std::string("kept99")));
  connectFromCard(v, ControllerTestRig::kPeerId);
  EXPECT_TRUE(sheets(v).empty()) << "no sheet with a remembered password";
  auto connects = v.rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(v.shell->sessionPages().size(), 1u);
  auto engine = v.c->sessions().clientSessions().back();

  // The device refuses it: it is forgotten, and the next attempt asks.
  v.rig.deliver(AnswerMessage{engine->requestId(), false, {}, std::string("bad_password"), std::nullopt});
  v.rig.settle();
  ASSERT_EQ(engine->phase(), SessionPhase::failed);
  // Gone from the store itself, not just unused for this session; that is why the next press opens
  // the sheet and the count of sent messages stays at 1.
  EXPECT_EQ(v.rig.run(v.c->store()->loadRemotePassword(ControllerTestRig::kPeerId)), std::nullopt);
  connectFromCard(v, ControllerTestRig::kPeerId);
  EXPECT_EQ(sheets(v).size(), 1u);
  EXPECT_EQ(v.rig.sent("connect").size(), 1u);
}

TEST_F(HomeScreenTest, ThePasswordIsRememberedWithTheSwitchOnlyOnceTheSessionConnected) {
  ShellViewRig v(*sched, 1200, 800);
  connectFromCard(v, ControllerTestRig::kPeerId);
  auto open = sheets(v);
  ASSERT_EQ(open.size(), 1u);
  // Set before the password is sent, because pressing Connect closes the sheet that `open[0]`
  // points to.
  open[0]->rememberSwitch()->set_active(true);
  connectFromSheet(v, "pw4242");
  auto engine = v.c->sessions().clientSessions().back();
  EXPECT_EQ(v.rig.run(v.c->store()->loadRemotePassword(ControllerTestRig::kPeerId)), std::nullopt)
      << "not before it worked";
  // Two steps lead to `connected`: the peer's accepting answer, then the peer connection's own
  // state. The store has no password for this peer before them and holds "pw4242" after.
  v.rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  v.rig.stack->pc().setState(webrtc::PeerConnectionState::connected);
  v.rig.settle();
  ASSERT_EQ(engine->phase(), SessionPhase::connected);
  v.rig.settle();
  EXPECT_EQ(v.rig.run(v.c->store()->loadRemotePassword(ControllerTestRig::kPeerId)),
            std::optional<std::string>("pw4242"));
}

TEST_F(HomeScreenTest, TheAccountsTrustedDeviceConnectsWithoutPasswordUntilItRefusesTheTrustedPath) {
  ShellViewRig v(*sched, 1200, 800);
  // Signing in comes first, then the trust is set for the one peer; the ASSERT makes sure the
  // trusted path is open before the card is tried.
  v.rig.signIn();
  v.c->account().setTrustedAccess(ControllerTestRig::kOtherPeerId, true);
  ASSERT_TRUE(v.c->account().canControlWithoutPassword(ControllerTestRig::kOtherPeerId));
  connectFromCard(v, ControllerTestRig::kOtherPeerId);
  EXPECT_TRUE(sheets(v).empty());
  auto connects = v.rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["auth"]["kind"], "trusted");
  auto engine = v.c->sessions().clientSessions().back();
  // The refusal arrives as "bad_password" although the request used the trusted path. It takes
  // away the right to connect without a password, so the next press asks for one.
  v.rig.deliver(AnswerMessage{engine->requestId(), false, {}, std::string("bad_password"), std::nullopt});
  v.rig.settle();
  EXPECT_FALSE(v.c->account().canControlWithoutPassword(ControllerTestRig::kOtherPeerId));
  connectFromCard(v, ControllerTestRig::kOtherPeerId);
  EXPECT_EQ(sheets(v).size(), 1u) << "asked for a password next time";
}

TEST_F(HomeScreenTest, ATrustedContactGetsASheetWithoutPasswordThatConnectsOverTheTrustedPath) {
  ShellViewRig v(*sched, 1200, 800);
  // Saved before signing in: the fake account service would answer a save
  // with an empty contact.
  Contact desk;
  desk.vxId = ControllerTestRig::kPeerId;
  desk.name = "Front desk";
  desk.trusted = true;
  v.rig.run(v.c->account().saveContact(desk));
  v.rig.signIn();
  // Marks the peer online, since a row's button can be pressed only for an online device.
  v.rig.deliver(PresenceMessage{{PresenceItem{ControllerTestRig::kPeerId, true, std::nullopt}}});
  v.rig.settle();
  auto& rows = homeOf(v).addressBookCard().rows();
  ASSERT_EQ(rows.size(), 1u);
  rows[0]->actionButton().clicked();
  v.rig.settle();
  auto open = sheets(v);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->titleLabel().get_text(), "Front desk");
  EXPECT_EQ(open[0]->passwordEntry(), nullptr);
  EXPECT_EQ(open[0]->rememberSwitch(), nullptr);
  test::saveScreenshot(v.window, "home_connect_sheet_trusted_en");
  // Pressed directly: connectFromSheet() would stop at the missing password field.
  open[0]->connectButton().button().clicked();
  v.rig.settle();
  auto connects = v.rig.sent("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0]["auth"]["kind"], "trusted");
}

TEST_F(HomeScreenTest, ThePermissionsBoxShowsOnlyForAKnownStatusLackingAPermissionAndOpensTheAssistant) {
  ShellViewRig v(*sched, 1200, 800);
  auto& card = homeOf(v).deviceCard();
  EXPECT_FALSE(card.permissionsBox().get_visible()) << "unknown status";
  struct Case {
    bool capture, input, shown;
  };
  // One missing permission is enough to show the box, either of the two; with both granted it goes
  // away. The order ends on the hidden state.
  for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
    // refreshPermissions() gets this prepared answer from the fake native side, so it has to be
    // set before each refresh.
    v.rig.native->answers["permissions"] =
        rt::MethodResult::success(rt::Map{{"screenCapture", c.capture}, {"accessibility", c.input}});
    v.rig.run(v.c->refreshPermissions());
    EXPECT_EQ(card.permissionsBox().get_visible(), c.shown) << c.capture << c.input;
  }
  // Takes both permissions away again: the last case hid the box, and it has to be visible to be
  // pressed.
  v.rig.native->answers["permissions"] =
      rt::MethodResult::success(rt::Map{{"screenCapture", false}, {"accessibility", false}});
  v.rig.run(v.c->refreshPermissions());
  EXPECT_EQ(card.permissionsWarning().label().get_text(), "Permissions assistant: To grant");
  // A release of the primary button built by hand. It is zeroed first so that the unset fields are
  // defined. It takes the box's own GDK window, so the box must be realized; as the event lives on
  // the stack and is never freed, the window needs no extra reference.
  GdkEventButton release{};
  release.type = GDK_BUTTON_RELEASE;
  release.window = card.permissionsBox().get_window()->gobj();
  release.send_event = TRUE;
  release.button = 1;
  card.permissionsBox().event(reinterpret_cast<GdkEvent*>(&release));
  v.rig.settle();
  EXPECT_EQ(test::findAll<PermissionsWizard>(v.window).size(), 1u) << "the assistant opened over the home page";
  EXPECT_EQ(v.shell->selectedPage(), AppShell::kHomePage);
  v.setSettings([](AppSettings& s) { s.locale = "fr"; });
  EXPECT_EQ(card.permissionsWarning().label().get_text(), "Assistant de permissions: À accorder");
}

TEST_F(HomeScreenTest, TheAddressBookCardListsSixDevicesWithTheirPresenceAndConnectsOnlyOnlineOnes) {
  ShellViewRig v(*sched, 1200, 800);
  auto& book = homeOf(v).addressBookCard();
  EXPECT_TRUE(book.emptyLabel().get_visible());
  EXPECT_EQ(book.emptyLabel().get_text(), "No device saved yet. Add an ID to find it here.");
  EXPECT_EQ(book.subtitleLabel()->get_text(), "0 devices, 0 online");

  // Eight saved devices, two of them online, and this device itself.
  std::vector<std::string> ids;
  // Eight digits plus the computed check digit make an ID: for i = 1, "10000001" and one digit
  // more. The scheme holds while i has a single digit.
  for (int i = 1; i <= 8; ++i) {
    std::string id = "1000000" + std::to_string(i);
    ids.push_back(id + std::to_string(VxIds::checkDigit(id)));
    ASSERT_TRUE(VxIds::isValid(ids.back()));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Contact c;
    c.vxId = ids[i];
    // Gives "Desk A" to "Desk H", so the order by name equals the order of `ids` and row i shows
    // ids[i].
    c.name = std::string("Desk ") + char('A' + i);
    if (i == 1) c.platform = "linux";
    v.rig.run(v.c->account().saveContact(c));
  }
  Contact self;
  self.vxId = ControllerTestRig::kLocalId;
  // In order of name this comes before "Desk A", so if this device were listed it would push the
  // expected rows down; it would also raise the count from 8 to 9.
  self.name = "Aaa this device";
  v.rig.run(v.c->account().saveContact(self));
  // Index 7 lies beyond the six rows shown, yet it counts: the subtitle says 2 online for the
  // saved devices, not for the visible rows.
  v.rig.deliver(PresenceMessage{{PresenceItem{ids[1], true, std::nullopt}, PresenceItem{ids[7], true, std::nullopt}}});
  v.rig.settle();

  EXPECT_FALSE(book.emptyLabel().get_visible());
  EXPECT_EQ(book.subtitleLabel()->get_text(), "8 devices, 2 online");
  ASSERT_EQ(book.rows().size(), 6u);
  EXPECT_EQ(book.rows()[0]->nameLabel().get_text(), "Desk A");
  EXPECT_EQ(book.rows()[0]->detailLabel().get_text(), VxIds::format(ids[0]) + ", offline");
  EXPECT_EQ(book.rows()[0]->actionButton().get_label(), "Offline");
  EXPECT_FALSE(book.rows()[0]->actionButton().get_sensitive());
  EXPECT_EQ(book.rows()[1]->detailLabel().get_text(), VxIds::format(ids[1]) + ", linux, never");
  EXPECT_EQ(book.rows()[1]->actionButton().get_label(), "Connect");
  EXPECT_TRUE(book.rows()[1]->actionButton().get_sensitive());
  EXPECT_TRUE(book.rows()[1]->dot().online());
  test::saveScreenshot(v.window, "home_address_book_en");

  book.rows()[1]->actionButton().clicked();
  v.rig.settle();
  auto open = sheets(v);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->titleLabel().get_text(), "Desk B");
  connectFromSheet(v, "abc123");
  ASSERT_EQ(v.rig.sent("connect").size(), 1u);
  auto engine = v.c->sessions().clientSessions().back();
  // Accepted but not yet connected: the peer connection's state is left alone, and the row already
  // offers "Resume".
  v.rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v.rig.peerKeys.publicKeyBase64()});
  v.rig.settle();
  EXPECT_TRUE(book.rows()[1]->showsSessionBadge());
  EXPECT_EQ(book.rows()[1]->actionButton().get_label(), "Resume");
  const auto pages = v.shell->sessionPages().size();
  book.rows()[1]->actionButton().clicked();
  v.rig.settle();
  EXPECT_EQ(v.shell->sessionPages().size(), std::max<std::size_t>(pages, 1)) << "a session has one page";
  EXPECT_EQ(v.shell->get_visible_child(), v.shell->sessionPages().back().widget.get())
      << "Resume brings the session to the front";

  v.setSettings([](AppSettings& s) { s.locale = "fr"; });
  EXPECT_EQ(book.subtitleLabel()->get_text(), "8 appareils, 2 en ligne");
  EXPECT_EQ(book.rows()[0]->detailLabel().get_text(), VxIds::format(ids[0]) + ", hors ligne");
  EXPECT_EQ(book.rows()[1]->actionButton().get_label(), "Reprendre");
  EXPECT_EQ(book.rows()[2]->actionButton().get_label(), "Hors ligne");
}

TEST_F(HomeScreenTest, WhileHostingTheSecondCardIsTheHostedSessionCardAndNothingCanBeStarted) {
  ShellViewRig v(*sched, 1200, 800);
  // Lets the request delivered below go through on its session password alone, with no click to
  // accept it.
  v.setSettings([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
  });
  Contact desk;
  desk.vxId = ControllerTestRig::kOtherPeerId;
  desk.name = "Desk";
  v.rig.run(v.c->account().saveContact(desk));
  v.rig.deliver(PresenceMessage{{PresenceItem{ControllerTestRig::kOtherPeerId, true, std::nullopt}}});
  auto& home = homeOf(v);
  // An unfinished ID, left in the field to check that the text survives while the hosted card
  // takes the control card's place.
  home.controlCard().idField().setText("111 111 1");

  auto request = v.rig.request(v.c->incoming().sessionPassword(), ControllerTestRig::kPeerId, {SessionRight::files});
  request.from.name = "front desk";
  request.from.platform = "linux";
  v.rig.deliver(request);
  auto& pc = v.rig.stack->pc();
  // Plays the client's side of the connection: the data channels are announced first, then the
  // state turns to connected.
  for (const char* label : {"control", "files", "stats"}) pc.announce(label);
  pc.setState(webrtc::PeerConnectionState::connected);
  v.rig.settle();
  auto engine = v.c->sessions().hostSessions().back();
  ASSERT_EQ(engine->phase(), SessionPhase::connected);

  ASSERT_TRUE(home.showsHostedCard());
  EXPECT_FALSE(home.controlCard().get_visible());
  auto* card = home.hostedCard();
  EXPECT_EQ(card->titleLabel()->get_text(), "Session in progress");
  ASSERT_EQ(card->blocks().size(), 1u);
  auto& block = *card->blocks()[0];
  EXPECT_EQ(block.nameLabel().get_text(), "front desk");
  // The first 17 characters are "ID " (3), the grouped ID (11), ", " (2) and one digit; the rest
  // of the line is not compared.
  EXPECT_EQ(block.detailLabel().get_text().substr(0, 17), "ID 111 111 118, 0");
  std::vector<std::string> badges;
  for (const auto& b : block.badges()) badges.push_back(b->get_text());
  EXPECT_EQ(badges, (std::vector<std::string>{"Viewing", "Files"}));
  ASSERT_EQ(home.addressBookCard().rows().size(), 1u);
  // The contact was reported online, so hosting is what disables its button; once the session has
  // ended the same button works again.
  EXPECT_FALSE(home.addressBookCard().rows()[0]->actionButton().get_sensitive()) << "no connection while hosting";
  test::saveScreenshot(v.window, "home_hosting_en");

  // Ends the session from the card itself. `card` and `block` belong to the hosted card and aren't
  // used after this, when it is gone.
  block.endButton().button().clicked();
  v.rig.settle();
  EXPECT_TRUE(isFinal(engine->phase()));
  EXPECT_TRUE(v.c->sessions().hostSessions().empty()) << "ended and removed";
  EXPECT_FALSE(home.showsHostedCard());
  EXPECT_TRUE(home.controlCard().get_visible());
  EXPECT_EQ(home.controlCard().idField().text(), "111 111 1") << "the field kept its text";
  EXPECT_TRUE(home.addressBookCard().rows()[0]->actionButton().get_sensitive());
}

// A plain TEST without the fixture, so GTK, reduced motion and the theme are set up here.
// Scheduler and rig are built anew for each of the eight pictures.
TEST(HomeScreenScreenshots, TheHomeScreenRendersWideAndNarrowInBothLanguagesAndBrightnesses) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);
  VxThemeManager theme;
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      for (int width : {1180, 640}) {
        const std::string name =
            std::string("home_") + lang + (dark ? "_dark_" : "_light_") + (width > 700 ? "wide" : "narrow");
        SCOPED_TRACE(name);
        ScopedVirtualScheduler sched;
        theme.applyNow(dark);
        ShellViewRig v(*sched, width, 760, lang);
        // One permission is missing, so the pictures include the permissions box.
        v.rig.native->answers["permissions"] =
            rt::MethodResult::success(rt::Map{{"screenCapture", true}, {"accessibility", false}});
        v.rig.run(v.c->refreshPermissions());
        for (const auto& [id, who] : {std::pair{ControllerTestRig::kPeerId, "Reception"},
                                      std::pair{ControllerTestRig::kOtherPeerId, "Accounting laptop"}}) {
          Contact c;
          c.vxId = id;
          c.name = who;
          c.platform = "linux";
          v.rig.run(v.c->account().saveContact(c));
        }
        v.rig.deliver(PresenceMessage{{PresenceItem{ControllerTestRig::kPeerId, true, std::nullopt}}});
        v.rig.settle();
        // Compares the window's width though the page decides; that works for 1180 and 640, which
        // lie far enough from 700 on either side, but not for a window just above 700.
        EXPECT_EQ(homeOf(v).sideBySide(), width >= 700);
        // Real loop time on top of the virtual scheduler, so GTK can draw before the picture is
        // taken.
        test::runLoopFor(60ms);
        test::saveScreenshot(v.window, name);
      }
    }
  }
}

}  // namespace
}  // namespace vx
