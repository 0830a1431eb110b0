// SPDX-License-Identifier: GPL-3.0-or-later
// The settings screen over a headless controller: every card's texts in
// both languages and their redraw on a language change, the profile's
// avatar and name, the sign-in form (nothing sent without a password, the
// two-factor step), the signed-in account card, the permanent password's
// rules, "My devices without a password", the ID lists, the failed-attempt
// line, the permissions row and assistant, launch at login through the app
// channel, the connection log's 50 newest entries, and screenshots of every
// card and dialog in English and French.
#include <glibmm/datetime.h>
#include <gtest/gtest.h>

#include "app/l10n/app_localizations_en.h"

#include "app/ui/permissions/permissions_wizard.h"
#include "app/ui/settings/account_deletion_dialog.h"
#include "app/ui/settings/password_change_dialog.h"
#include "app/ui/settings/permanent_password_dialog.h"
#include "app/ui/settings/question_dialog.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/settings/totp_setup_dialog.h"
#include "tests/ui/screen_view_rig.h"

namespace vx {
namespace {

using test::ControllerTestRig;
using test::FakeHttpTransport;
using test::press;
using Rig = test::ScreenViewRig<SettingsScreen>;

// The rig a test gets from open() is a local of the test body, so it is destroyed before the
// fixture's scheduler, which it was given by reference. A rig kept in a static or in another
// fixture would break that order.
class SettingsScreenTest : public ::testing::Test {
 protected:
  // GTK has to be up before the first widget exists, and once for the suite is enough. The
  // fixture's members are made later, for each test separately.
  static void SetUpTestSuite() { test::initGtk(); }
  ScopedVirtualScheduler sched;
  test::ScopedReducedMotion reduced{true};

  // Makes a fresh screen and controller on each call, at a fixed width of 1000 so that screenshots
  // compare. The fixed zone is what lets the connection log test expect a whole time text whatever
  // zone the machine is set to.
  std::unique_ptr<Rig> open(const std::string& lang = "en", int height = 800) {
    return std::make_unique<Rig>(*sched, lang, 1000, height, std::string("UTC"));
  }
  // The account as the service describes it. The flag decides which parts of the screen open up:
  // the permanent password needs it true, the two-factor set-up button is shown while it is false.
  static Json user(bool totp) {
    return Json{
        {"id", "u1"}, {"email", "ann@example.test"}, {"display_name", "Ann"}, {"totp_enabled", totp}, {"locale", "en"}};
  }
  // Signs in on the controller directly, without going through the form. Both routes must be in
  // place before the login runs, and both carry the same user, so the outcome does not depend on
  // which answer the account is read from.
  static void signInAs(Rig& v, bool totp) {
    v.rig.route(
        "POST", "/auth/login",
        FakeHttpTransport::json(200, Json{{"access_token", "acc"}, {"refresh_token", "ref"}, {"user", user(totp)}}));
    v.rig.route("GET", "/me", FakeHttpTransport::json(200, user(totp)));
    v.rig.run(v.c->account().login("ann@example.test", "secret"));
  }
};

// One screen is kept through all the passes, so a text set only when its widget was built would
// stay in the first language and fail on the second pass.
TEST_F(SettingsScreenTest, EveryCardRedrawsItsTextsWhenTheLanguageChanges) {
  auto v = open("en");
  SettingsScreen& s = *v->screen;
  // The two tables below fill these fields by position: a field added or moved here has to be
  // added or moved in both.
  struct Texts {
    const char* title;
    const char* profile;
    const char* displayName;
    const char* account;
    const char* signIn;
    const char* security;
    const char* autoLock;
    const char* background;
    const char* launch;
    const char* log;
    const char* empty;
    const char* about;
    const char* telemetry;
  };
  const Texts en{"Settings",
                 "Profile",
                 "Display name",
                 "Account",
                 "Sign in",
                 "Security",
                 "Lock this device when the session ends",
                 "Background and startup",
                 "Launch at login",
                 "Connection log",
                 "No entry.",
                 "About",
                 "Anonymous telemetry"};
  const Texts fr{"Paramètres",
                 "Profil",
                 "Pseudo",
                 "Compte",
                 "Se connecter",
                 "Sécurité",
                 "Verrouiller l'appareil à la fin de la session",
                 "Arrière-plan et démarrage",
                 "Lancer à l'ouverture de session",
                 "Journal des connexions",
                 "Aucune entrée.",
                 "À propos",
                 "Télémétrie anonyme"};
  // English comes twice on purpose: the first pass checks the texts as built, the second the
  // change to French, the third the change back.
  for (const Texts* t : {&en, &fr, &en}) {
    SCOPED_TRACE(t->title);
    EXPECT_EQ(s.title().get_text(), t->title);
    EXPECT_EQ(s.profile().card().titleLabel()->get_text(), t->profile);
    EXPECT_EQ(s.profile().displayNameField().label().get_text(), t->displayName);
    EXPECT_EQ(s.account().card().titleLabel()->get_text(), t->account);
    // Stops the test here if there is no form, since the next line goes through the pointer. No
    // account is signed in during this test, so the form must be there on each pass.
    ASSERT_NE(s.account().form(), nullptr);
    EXPECT_EQ(s.account().form()->signInButton().label(), t->signIn);
    EXPECT_EQ(s.security().card().titleLabel()->get_text(), t->security);
    EXPECT_EQ(s.security().autoLockSwitch().titleLabel().get_text(), t->autoLock);
    EXPECT_EQ(s.background().card().titleLabel()->get_text(), t->background);
    EXPECT_EQ(s.background().launchAtLoginSwitch().titleLabel().get_text(), t->launch);
    EXPECT_EQ(s.connectionLog().card().titleLabel()->get_text(), t->log);
    EXPECT_EQ(s.connectionLog().emptyLabel().get_text(), t->empty);
    EXPECT_EQ(s.about().card().titleLabel()->get_text(), t->about);
    EXPECT_EQ(s.about().telemetrySwitch().titleLabel().get_text(), t->telemetry);
    // Each pass ends by choosing the language the next one expects: French after an English pass,
    // English after the French one. The choice goes through the profile's own selector, so its
    // path to the settings is tested too.
    s.profile().languageChoice().set_active_id(t == &en ? "fr" : "en");
    v->settle();
  }
  // The third pass was an English one and chose French at its end, so the loop leaves the locale
  // at "fr" and the line below is read in French.
  EXPECT_EQ(v->c->settings().locale, "fr");
  EXPECT_EQ(s.about().aboutLabel().get_text(),
            "Vexel " + v->c->identity().appVersion() + ". Chiffrement de bout en bout, infrastructure européenne.");
}

TEST_F(SettingsScreenTest, TheAvatarFollowsTheNameBeingTypedAndTheNameIsSavedTrimmed) {
  auto v = open();
  ProfileCard& p = v->screen->profile();
  // Worked out from the device name the controller reports, not written as a literal, so the check
  // does not depend on that name.
  const std::string deviceInitials = ProfileCard::initialsOf(v->c->identity().deviceName());
  EXPECT_EQ(p.avatar().initials(), deviceInitials);
  EXPECT_EQ(p.displayNameField().entry().get_placeholder_text(), v->c->identity().deviceName());
  // Typing alone moves the avatar: the first letters of "front" and "desk", in capitals, give
  // "FD". The setting must still be empty afterwards.
  p.displayNameField().setText("front desk");
  EXPECT_EQ(p.avatar().initials(), "FD");
  EXPECT_EQ(v->c->settings().displayName, "") << "saved only when editing completes";
  p.displayNameField().setText("  Help Desk  ");
  // Activating the entry is what Enter does, and it completes the edit. The spaces around the name
  // are dropped, those inside it kept.
  p.displayNameField().entry().activate();
  v->settle();
  EXPECT_EQ(v->c->settings().displayName, "Help Desk");
  p.displayNameField().setText("");
  // The avatar follows the field, not the saved name: with the field empty it shows the device's
  // initials again, although "Help Desk" was saved and this edit was not completed.
  EXPECT_EQ(p.avatar().initials(), deviceInitials);
  p.themeChoice().set_active_id("dark");
  v->settle();
  EXPECT_EQ(v->c->settings().themeMode, "dark");
}

TEST_F(SettingsScreenTest, SignInNeedsBothFieldsAndAsksForTheCodeWhenTheServiceDoes) {
  auto v = open();
  SignInForm* form = v->screen->account().form();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->codeField().get_visible());
  // Only the address is filled in, so the press below must stop in the form before any request is
  // made.
  form->emailField().setText("ann@example.test");
  press(form->signInButton());
  v->settle();
  EXPECT_TRUE(v->rig.requestsTo("POST", "/auth/login").empty()) << "no password, nothing sent";

  // A later route for the same method and path takes the place of the earlier one. This test
  // scripts its four login answers that way, so each must be set before the press that should meet
  // it.
  v->rig.route("POST", "/auth/login", FakeHttpTransport::json(200, Json{{"need_totp", true}}));
  form->passwordField().setText("correct horse");
  press(form->signInButton());
  v->settle();
  ASSERT_EQ(v->rig.requestsTo("POST", "/auth/login").size(), 1u);
  // The first attempt must leave the "totp" key out altogether, not send it empty: at this point
  // nobody has been asked for a code.
  EXPECT_FALSE(Json::parse(v->rig.requestsTo("POST", "/auth/login")[0].body.value_or("{}")).contains("totp"));
  EXPECT_TRUE(form->codeStep());
  EXPECT_TRUE(form->codeField().get_visible());
  EXPECT_EQ(form->codeField().label().get_text(), "6-digit code");
  // The form must be free again while it waits for the code, or the next press on the same button
  // could not go out.
  EXPECT_FALSE(form->busy());
  v->shoot("settings_account_code_step_en");

  // A refused code: the text of the service's code (never its message), the
  // fields stay.
  v->rig.routeError("POST", "/auth/login", 403, "invalid_totp");
  form->codeField().setText(" 123456 ");
  press(form->signInButton());
  v->settle();
  EXPECT_EQ(v->snack(), "The two-factor code is wrong.");
  // The password has to survive a refused code, because each attempt sends address, password and
  // code together and the user should retype the code alone.
  EXPECT_EQ(form->passwordField().text(), "correct horse");

  // The service asks for a code again after one was sent: it was wrong.
  v->rig.route("POST", "/auth/login", FakeHttpTransport::json(200, Json{{"need_totp", true}}));
  form->codeField().setText("654321");
  press(form->signInButton());
  v->settle();
  EXPECT_EQ(v->snack(), "Wrong code: enter the code your authenticator app shows now.");
  EXPECT_TRUE(form->codeStep());
  // Here the code is emptied, unlike the password, and the empty field is what the next press
  // relies on to show that nothing is sent without a code.
  EXPECT_EQ(form->codeField().text(), "");
  EXPECT_EQ(form->passwordField().text(), "correct horse");
  press(form->signInButton());
  v->settle();
  // Three so far: the one without a code, the refused one and the one answered by a second demand
  // for a code. The press just made adds none.
  EXPECT_EQ(v->rig.requestsTo("POST", "/auth/login").size(), 3u) << "no code typed, nothing sent";

  v->rig.route(
      "POST", "/auth/login",
      FakeHttpTransport::json(200, Json{{"access_token", "acc"}, {"refresh_token", "ref"}, {"user", user(false)}}));
  v->rig.route("GET", "/me", FakeHttpTransport::json(200, user(false)));
  // Spaces around the code, as pasting may bring them, must not reach the service: the fourth
  // request is expected to carry "123456".
  form->codeField().setText(" 123456 ");
  press(form->signInButton());
  v->settle();
  auto sent = v->rig.requestsTo("POST", "/auth/login");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(Json::parse(sent[3].body.value_or("{}"))["totp"], "123456");
  ASSERT_TRUE(v->c->account().isLoggedIn());
  EXPECT_TRUE(v->screen->account().signedIn());
  // Signed in, the card holds an account view in place of the form. The form pointer taken at the
  // top is not used from here on.
  AccountView* view = v->screen->account().view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(v->screen->account().card().subtitleLabel()->get_text(), "ann@example.test");
  EXPECT_EQ(view->twoFactorBadge().get_text(), "Disabled");
  EXPECT_EQ(view->twoFactorBadge().tone(), VxBadgeTone::grey);
  EXPECT_TRUE(view->setUpButton().get_visible());
  v->shoot("settings_account_signed_in_en");

  press(*v->screen->account().card().actionButton());
  // Waits for both effects, the controller's sign-out and the card's new form, since one may come
  // before the other.
  v->settleUntil([&] { return !v->c->account().isLoggedIn() && v->screen->account().form() != nullptr; });
  ASSERT_NE(v->screen->account().form(), nullptr);
  // The form is fetched again rather than reused. Its password field must be empty, so what the
  // last user typed is not left for the next one.
  EXPECT_EQ(v->screen->account().form()->passwordField().text(), "") << "a new form after signing out";
}

TEST_F(SettingsScreenTest, ThePermanentPasswordNeedsTwoFactorAndEightCharacters) {
  auto v = open();
  PermanentPasswordRow& row = v->screen->security().permanentPassword();
  // Without an account the row explains what is missing and its button is off, so the dialog
  // cannot be reached at all.
  EXPECT_EQ(row.lineLabel().get_text(), "Enable two-factor authentication first.");
  EXPECT_EQ(row.badge().get_text(), "Not set");
  EXPECT_EQ(row.button().label(), "Set up");
  EXPECT_FALSE(row.button().get_sensitive());

  signInAs(*v, true);
  EXPECT_EQ(row.lineLabel().get_text(), "At least 8 characters. Requires two-factor authentication on your account.");
  EXPECT_TRUE(row.button().get_sensitive());
  press(row.button());
  v->settle();
  auto* panel = v->dialog<PermanentPasswordPanel>();
  ASSERT_NE(panel, nullptr);
  // Seven characters, one short of the minimum of eight.
  panel->passwordField().setText("seven77");
  press(panel->saveButton());
  v->settle();
  // The dialog closes on Save even when the password is refused, so a closed dialog does not mean
  // that one was set. The setting below is what tells.
  EXPECT_EQ(v->dialog<PermanentPasswordPanel>(), nullptr) << "Save closes the dialog";
  EXPECT_FALSE(v->c->settings().permanentPasswordSet) << "seven characters set nothing";

  press(row.button());
  v->settle();
  // The first panel went with its dialog, so the pointer has to be looked up again before it is
  // used.
  panel = v->dialog<PermanentPasswordPanel>();
  panel->passwordField().setText("unattended");
  v->shoot("settings_permanent_password_dialog_en");
  press(panel->saveButton());
  // The hash goes through the store's worker: wait for the outcome.
  v->settleUntil([&] { return v->c->settings().permanentPasswordSet; });
  EXPECT_TRUE(v->c->settings().permanentPasswordSet);
  // What is stored is the SHA-256 of the bare password in hex, never the text. Changing the way it
  // is hashed would stop passwords already stored from matching.
  EXPECT_EQ(v->rig.run(v->c->store()->loadPermanentPasswordHash()),
            CryptoService::sha256Hex(std::string_view("unattended")));
  EXPECT_EQ(row.badge().get_text(), "Set");
  EXPECT_EQ(row.badge().tone(), VxBadgeTone::ok);
  EXPECT_EQ(row.button().label(), "Delete");

  // Withdrawing unattended access needs no account.
  v->rig.run(v->c->account().logout());
  // The same button was off at the start of the test with no account. It stays usable here because
  // a password is set and pressing it now deletes that password.
  EXPECT_TRUE(row.button().get_sensitive());
  press(row.button());
  v->settleUntil([&] { return !v->c->settings().permanentPasswordSet; });
  EXPECT_FALSE(v->c->settings().permanentPasswordSet);
  // Checks the store as well as the flag: the hash itself must be gone, not just reported as
  // unset.
  EXPECT_FALSE(v->rig.run(v->c->store()->loadPermanentPasswordHash()));
}

TEST_F(SettingsScreenTest, ALockOutNamesWhoFailedAndUntilWhenInBothLanguages) {
  auto v = open();
  SecurityCard& sec = v->screen->security();
  EXPECT_FALSE(sec.lockNoticeLabel().get_visible()) << "no lock-out, no notice";
  // Five is the limit the security card announces in "blocked after 5". Each request is settled
  // before the next one, so the attempts are handled one after the other.
  for (int i = 0; i < 5; ++i) {
    auto request = v->rig.request("wrong");
    request.from.name = "Mallory";
    v->rig.deliver(request);
    v->settle();
  }
  auto notice = v->c->incoming().lockNotice();
  ASSERT_TRUE(notice);
  // The expected time comes from the notice itself, with microseconds cut to whole seconds and
  // written as local hours and minutes, so the test needs no assumption about the clock.
  const std::string until = Glib::DateTime::create_now_local(notice->until.micros() / 1'000'000).format("%H:%M").raw();
  EXPECT_TRUE(sec.lockNoticeLabel().get_visible());
  EXPECT_EQ(sec.lockNoticeLabel().get_text(),
            "After 5 wrong passwords from Mallory (111 111 118), its requests are refused until " + until + ".");
  // No further attempt is made: the notice already on screen must be written again in the other
  // language with the same name, ID and end time.
  v->setSettings([](AppSettings& s) { s.locale = "fr"; });
  EXPECT_EQ(
      sec.lockNoticeLabel().get_text(),
      "Après 5 mots de passe erronés de Mallory (111 111 118), ses demandes sont refusées jusqu'à " + until + ".");
  v->shoot("settings_lock_notice_fr");
}

TEST_F(SettingsScreenTest, TrustingTheAccountsDevicesNeedsAnAccountOrALinkAndShowsTheRefusal) {
  auto v = open();
  SecurityCard& sec = v->screen->security();
  const std::string notLinked =
      "Device not linked to an account: sign in here, or from another device already in session use 'Link to my "
      "account'.";
  EXPECT_FALSE(sec.trustSwitch().control().get_sensitive());
  EXPECT_EQ(sec.trustSwitch().subtitleLabel().get_text(), notLinked);

  // Registers the device as linked while nobody is signed in here. That alone must turn the switch
  // on for use, which is the second of the two ways named in the hint above.
  v->rig.deliverRegistered(ControllerTestRig::kLocalId, "", true);
  v->settle();
  EXPECT_TRUE(sec.trustSwitch().control().get_sensitive()) << "linked by another device";
  EXPECT_EQ(sec.trustSwitch().subtitleLabel().get_text(),
            "Devices signed into your account control this one without a password or approval.");

  signInAs(*v, false);
  // Refuses the device update the switch is about to cause. The account signed in above has
  // two-factor codes off, which matches the reason given.
  v->rig.routeError("PATCH", std::string("/devices/") + ControllerTestRig::kLocalId, 403, "totp_required");
  sec.trustSwitch().control().set_active(true);
  v->settle();
  // The refusal does not put the switch back: the setting stays on and the reason takes the place
  // of the usual subtitle.
  EXPECT_TRUE(v->c->settings().trustAccountDevices);
  EXPECT_EQ(v->c->account().trustRefusal(), "totp_required");
  EXPECT_EQ(sec.trustSwitch().subtitleLabel().get_text(), "Enable two-factor authentication first.");
  v->setSettings([](AppSettings& s) { s.locale = "fr"; });
  EXPECT_EQ(sec.trustSwitch().subtitleLabel().get_text(), "Activez d'abord la double authentification.");
}

TEST_F(SettingsScreenTest, IdListsKeepNineDigitIdsOnceAndSwitchesWriteTheirSetting) {
  auto v = open();
  SecurityCard& sec = v->screen->security();
  EXPECT_EQ(sec.allowList().label().get_text(), "Allow list (authorized IDs)");
  EXPECT_TRUE(sec.allowList().hint().get_visible());
  EXPECT_EQ(sec.allowList().hint().get_text(), "One ID per line");
  // Spaces inside an ID do not separate, the line break and the semicolon do. That makes 123456782
  // twice and 12345, which is too short, so a single ID is kept.
  sec.allowList().setText("123 456 782\n123456782;12345");
  EXPECT_FALSE(sec.allowList().hint().get_visible());
  // Takes the list at once, without the focus having to leave the area. Settings hold bare digits;
  // the field is then rewritten with the digits in groups of three.
  sec.allowList().commit();
  v->settle();
  EXPECT_EQ(v->c->settings().allowList, std::vector<std::string>{"123456782"});
  EXPECT_EQ(sec.allowList().text(), "123 456 782");
  // A comma separates too, and IDs may come grouped or not. The order typed is kept, and the field
  // then shows one ID a line.
  sec.blockList().setText("111111118, 222 222 226");
  sec.blockList().commit();
  v->settle();
  EXPECT_EQ(v->c->settings().blockList, (std::vector<std::string>{"111111118", "222222226"}));
  EXPECT_EQ(sec.blockList().text(), "111 111 118\n222 222 226");

  // Each switch writes its own field and nothing else.
  struct Case {
    VxSwitchRow* row;
    // A pointer to a member, so one loop can read and flip a different setting for each row.
    bool AppSettings::* field;
  };
  BackgroundCard& bg = v->screen->background();
  const Case cases[] = {
      {&sec.incomingSwitch(), &AppSettings::acceptsIncoming},
      {&sec.autoLockSwitch(), &AppSettings::autoLock},
      {&sec.autoAcceptSwitch(), &AppSettings::autoAcceptSessionPassword},
      {&bg.runInBackgroundSwitch(), &AppSettings::runInBackground},
      {&bg.floatingToolsSwitch(), &AppSettings::floatingSessionTools},
      {&bg.statsSwitch(), &AppSettings::showSessionStats},
      {&bg.miniSwitch(), &AppSettings::miniWhenHosted},
      {&v->screen->about().telemetrySwitch(), &AppSettings::telemetry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row->titleLabel().get_text());
    // A copy, not a reference: it has to keep the state from before the click for the comparison
    // below.
    const AppSettings before = v->c->settings();
    // The starting value is read, not assumed, because the defaults differ from setting to setting
    // and each case starts from what the previous one left.
    const bool was = before.*c.field;
    EXPECT_EQ(c.row->active(), was);
    c.row->control().set_active(!was);
    v->settle();
    // Compares the whole settings with a copy in which this one field is flipped, so a switch that
    // also touched another setting would fail here.
    EXPECT_EQ(v->c->settings(), before.copyWith([&](AppSettings& s) { s.*c.field = !was; }));
  }

  // Launch at login: the app channel first, then the setting.
  bg.launchAtLoginSwitch().control().set_active(true);
  // The switch must lead to exactly one call on the app channel, then to the saved setting, and
  // the card must no longer count as launching.
  v->settle();
  EXPECT_EQ(v->rig.appChannel->count("setLaunchAtLogin"), 1);
  EXPECT_TRUE(v->c->settings().launchAtLogin);
  EXPECT_FALSE(bg.launching());
}

TEST_F(SettingsScreenTest, FailedAttemptsPermissionsAndTheAssistant) {
  auto v = open();
  SecurityCard& sec = v->screen->security();
  EXPECT_EQ(sec.failedAttemptsLabel().get_text(), "Failed attempts: 0 (blocked after 5)");
  PermissionsRow& perm = sec.permissionsRow();
  // One permission granted and one missing: a single missing one is enough for "To grant".
  v->rig.native->answers["permissions"] = rt::MethodResult::success(
      rt::Value(rt::Map{{"screenCapture", rt::Value(true)}, {"accessibility", rt::Value(false)}}));
  v->rig.run(v->c->refreshPermissions());
  EXPECT_EQ(perm.badge().get_text(), "To grant");
  EXPECT_EQ(perm.badge().tone(), VxBadgeTone::warn);
  v->rig.native->answers["permissions"] = rt::MethodResult::success(
      rt::Value(rt::Map{{"screenCapture", rt::Value(true)}, {"accessibility", rt::Value(true)}}));
  v->rig.run(v->c->refreshPermissions());
  EXPECT_EQ(perm.badge().get_text(), "Granted");
  EXPECT_EQ(perm.badge().tone(), VxBadgeTone::ok);

  press(perm.assistantButton());
  v->settle();
  auto* wizard = v->dialog<PermissionsWizard>();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->title().get_text(), "Permissions assistant");
  EXPECT_EQ(wizard->stepCount(), 0u);
  // What sharing needs, as read now, and how to read it again.
  ASSERT_EQ(wizard->statusBadges().size(), 2u);
  EXPECT_EQ(wizard->statusNames()[0]->get_text(), "Screen capture");
  EXPECT_EQ(wizard->statusNames()[1]->get_text(), "Keyboard and mouse control");
  EXPECT_EQ(wizard->statusBadges()[0]->get_text(), "Allowed");
  EXPECT_EQ(wizard->statusBadges()[1]->get_text(), "Allowed");
  EXPECT_EQ(wizard->statusBadges()[1]->tone(), VxBadgeTone::ok);
  // The session here counts as "x11". The check after it makes sure the note really depends on the
  // kind of session; with one text for both, this comparison would prove little.
  EXPECT_EQ(wizard->note().get_text(), PermissionsWizard::noteFor(L10nEn::instance(), "x11"));
  EXPECT_NE(PermissionsWizard::noteFor(L10nEn::instance(), "wayland"), wizard->note().get_text())
      << "another kind of session is told to log in with X11";
  ASSERT_NE(wizard->checkAgainButton(), nullptr);
  // The answer changes while the assistant is open, with no refresh called from here, so the new
  // badge can come only from the button pressed next.
  v->rig.native->answers["permissions"] = rt::MethodResult::success(
      rt::Value(rt::Map{{"screenCapture", rt::Value(true)}, {"accessibility", rt::Value(false)}}));
  press(*wizard->checkAgainButton());
  v->settle();
  EXPECT_EQ(wizard->statusBadges()[1]->get_text(), "Not available") << "Check again reads the status again";
  EXPECT_EQ(wizard->statusBadges()[1]->tone(), VxBadgeTone::warn);
  EXPECT_EQ(wizard->note().get_text(), PermissionsWizard::noteFor(L10nEn::instance(), "x11", false))
      << "not told that nothing is missing";
  // Makes sure the last argument changes the text. If both values gave the same note, the check
  // above would pass without showing anything.
  EXPECT_NE(wizard->note().get_text(), PermissionsWizard::noteFor(L10nEn::instance(), "x11", true));
  EXPECT_EQ(wizard->doneButton().label(), "Done");
  v->shoot("settings_permissions_wizard_en");
  press(wizard->doneButton());
  v->settle();
  EXPECT_EQ(v->dialog<PermissionsWizard>(), nullptr);
}

TEST_F(SettingsScreenTest, TheConnectionLogShowsThe50NewestNewestFirst) {
  auto v = open();
  ConnectionLogCard& log = v->screen->connectionLog();
  EXPECT_TRUE(log.emptyLabel().get_visible());
  // Sixty entries a minute apart, ten more than the card shows. Every tenth, from i = 9 on, is a
  // refusal, so the newest (i = 59) is refused and the one before it (i = 58) accepted.
  for (int i = 0; i < 60; ++i) {
    ConnectionLogEntry e{DateTime::fromMillis(1'700'000'000'000 + i * 60'000LL, true),
                         i % 10 == 9 ? "refused" : "accepted", ControllerTestRig::kPeerId,
                         i % 10 == 9 ? "blocked" : "control,files"};
    v->rig.run(v->c->store()->appendConnectionLog(e));
  }
  v->settleUntil([&] { return log.rows().size() == 50; });
  ASSERT_EQ(log.rows().size(), 50u);
  EXPECT_FALSE(log.emptyLabel().get_visible());
  // The same instants (the store reads them back in local time).
  EXPECT_EQ(log.entries().front().at.millis(), 1'700'000'000'000 + 59 * 60'000LL);
  // Fifty rows counted down from i = 59 end at i = 10; the ten oldest, 0 to 9, are left out.
  EXPECT_EQ(log.entries().back().at.millis(), 1'700'000'000'000 + 10 * 60'000LL);
  EXPECT_EQ(log.rows()[0].event->get_text(), "Refused");
  EXPECT_EQ(log.rows()[0].event->tone(), VxBadgeTone::warn);
  EXPECT_EQ(log.rows()[0].text->get_text(), "111 111 118 blocked");
  EXPECT_EQ(log.rows()[1].event->get_text(), "Accepted");
  EXPECT_EQ(log.rows()[1].event->tone(), VxBadgeTone::grey);
  EXPECT_EQ(log.rows()[1].text->get_text(), "111 111 118 Control, Files");
  // 1'700'000'000 seconds is 22:13:20 UTC on 14 November 2023, and 59 minutes more make 23:12:20,
  // shown without the seconds.
  EXPECT_EQ(log.rows()[0].time->get_text(), "Nov 14, 2023 23:12");

  // The same rows in French: words, never the stored codes.
  v->setSettings([](AppSettings& st) { st.locale = "fr"; });
  // Rows are asked for again on each turn instead of being held, so the test does not rely on the
  // same widgets surviving the language change.
  v->settleUntil([&] { return log.rows()[0].event->get_text() == "Rejetée"; });
  EXPECT_EQ(log.rows()[0].text->get_text(), "111 111 118 bloqué");
  EXPECT_EQ(log.rows()[1].event->get_text(), "Acceptée");
  EXPECT_EQ(log.rows()[1].text->get_text(), "111 111 118 Contrôle, Fichiers");
}

// Screenshots of every card and dialog in both languages, signed out and in,
// light and dark.
TEST_F(SettingsScreenTest, Screenshots) {
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      SCOPED_TRACE(std::string(lang) + (dark ? " dark" : " light"));
      const std::string suffix = std::string("_") + lang + (dark ? "_dark" : "");
      // A new rig for each pass, so the request counts below start from zero every time and no
      // account is carried over.
      auto v = open(lang, 900);
      v->setSettings([dark](AppSettings& st) { st.themeMode = dark ? "dark" : "light"; });
      SettingsScreen& s = *v->screen;
      v->rig.run(v->c->store()->appendConnectionLog(
          ConnectionLogEntry{DateTime::now(), "refused", ControllerTestRig::kPeerId, "blocked"}));
      v->rig.run(v->c->store()->appendConnectionLog(
          ConnectionLogEntry{DateTime::now(), "accepted", ControllerTestRig::kOtherPeerId, "control,files,clipboard"}));
      // Gives the block list something to show, so the security card is not pictured with both its
      // lists empty.
      v->setSettings([](AppSettings& st) { st.blockList = {ControllerTestRig::kPeerId}; });
      v->settleUntil([&] { return s.connectionLog().rows().size() == 2; });
      {
        // A short log shows every row whole: the list's scroller is as tall
        // as its rows (the page lays cards out at their minimum height).
        Gtk::Widget& last = *s.connectionLog().rows().back().box;
        Gtk::Widget* viewport = last.get_parent()->get_parent();
        int x = 0;
        int bottom = 0;
        // Turns the bottom edge of the last row into the viewport's coordinates. If it lay below
        // the viewport's own height, part of the row would be hidden.
        ASSERT_TRUE(last.translate_coordinates(*viewport, 0, last.get_allocated_height(), x, bottom));
        EXPECT_LE(bottom, viewport->get_allocated_height()) << "the last row is cut off";
      }
      v->shoot("settings_page" + suffix);
      for (auto [card, name] :
           std::initializer_list<std::pair<Gtk::Widget*, const char*>>{{&s.profile(), "profile"},
                                                                       {&s.account(), "account"},
                                                                       {&s.security(), "security"},
                                                                       {&s.background(), "background"},
                                                                       {&s.connectionLog(), "connection_log"},
                                                                       {&s.about(), "about"}}) {
        // An unmapped card is not on screen, and its picture would say nothing about the layout.
        EXPECT_TRUE(card->get_mapped()) << name;
        test::saveScreenshot(*card, std::string("settings_card_") + name + suffix);
      }
      // The signed-in cards and the dialogs are pictured in light only. The dark passes end here.
      if (dark) continue;
      // Two-factor codes are on so that the password and deletion dialogs both have their code
      // field.
      signInAs(*v, true);
      test::saveScreenshot(s.account(), "settings_card_account_signed_in" + suffix);
      test::saveScreenshot(s.security(), "settings_card_security_signed_in" + suffix);

      press(s.account().view()->changePasswordButton());
      v->settle();
      auto* change = v->dialog<PasswordChangePanel>();
      ASSERT_NE(change, nullptr);
      ASSERT_NE(change->codeField(), nullptr) << "the account uses two-factor codes";
      // Five characters, refused for its length before the repeated password matters.
      change->newField().setText("short");
      press(change->confirmButton());
      v->settle();
      EXPECT_TRUE(change->errorLabel().get_visible());
      v->shoot("settings_dialog_password" + suffix);
      change->newField().setText("long enough");
      // Differs from the new password in the case of its last letter alone, so the two must be
      // compared exactly.
      change->confirmField().setText("long enougH");
      press(change->confirmButton());
      v->settle();
      EXPECT_EQ(change->errorLabel().get_text(), std::string(lang) == "fr"
                                                     ? "Les deux mots de passe ne correspondent pas."
                                                     : "The two passwords do not match.");
      change->confirmField().setText("long enough");
      press(change->confirmButton());
      v->settle();
      // The password is not sent yet: a question about the other devices comes first, and the
      // answer goes into the same request.
      auto* question = v->dialog<QuestionPanel>();
      ASSERT_NE(question, nullptr);
      v->shoot("settings_dialog_sign_out_others" + suffix);
      press(question->yesButton());
      v->settle();
      auto sent = v->rig.requestsTo("POST", "/auth/password");
      // One request in all, so neither the short password nor the mismatched pair was sent.
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Json::parse(sent[0].body.value_or("{}"))["revoke_others"], true);
      EXPECT_EQ(v->snack(), std::string(lang) == "fr" ? "Mot de passe modifié." : "Password changed.");

      // Deleting the account asks for the password again and sends it; the
      // service's refusal keeps the account and reads in the language.
      press(s.account().view()->deleteButton());
      v->settle();
      auto* deletion = v->dialog<AccountDeletionPanel>();
      ASSERT_NE(deletion, nullptr);
      ASSERT_TRUE(v->c->account().account()->totpEnabled);
      ASSERT_NE(deletion->codeField(), nullptr) << "two-factor codes are on: a code too";
      v->shoot("settings_dialog_delete_account" + suffix);
      press(deletion->deleteButton());
      v->settle();
      // It must be the very same dialog, still open, so that the password can be typed where it
      // was asked for.
      ASSERT_EQ(v->dialog<AccountDeletionPanel>(), deletion) << "no password, nothing sent";
      EXPECT_TRUE(v->rig.requestsTo("DELETE", "/me").empty());
      v->rig.routeError("DELETE", "/me", 403, "invalid_credentials");
      deletion->passwordField().setText("wrong horse");
      press(deletion->deleteButton());
      v->settle();
      auto deletions = v->rig.requestsTo("DELETE", "/me");
      ASSERT_EQ(deletions.size(), 1u);
      // The whole body is compared, so an empty code field must leave its key out, not add an
      // empty string.
      EXPECT_EQ(Json::parse(deletions[0].body.value_or("{}")), (Json{{"password", "wrong horse"}}))
          << "an empty code is not sent";
      EXPECT_EQ(v->snack(), std::string(lang) == "fr" ? "Le mot de passe est incorrect." : "The password is wrong.");
      EXPECT_TRUE(v->c->account().isLoggedIn());
      press(s.account().view()->deleteButton());
      v->settle();
      ASSERT_NE(v->dialog<AccountDeletionPanel>(), nullptr);
      press(v->dialog<AccountDeletionPanel>()->cancelButton());
      v->settle();
      EXPECT_EQ(v->dialog<AccountDeletionPanel>(), nullptr);
      // Still the one refused request: opening the dialog again and cancelling it sent nothing,
      // and the account is kept.
      EXPECT_EQ(v->rig.requestsTo("DELETE", "/me").size(), 1u);
      EXPECT_TRUE(v->c->account().isLoggedIn());

      // Set before the button is pressed, since the dialog needs the service's secret. A fixed
      // secret also keeps the drawn QR code the same on each run.
      v->rig.route("POST", "/auth/totp/setup",
                   FakeHttpTransport::json(200, Json{{"secret", "JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI"},
                                                     {"otpauth_url",
                                                      "otpauth://totp/Vexel:ann%40example.test?secret="
                                                      "JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI&issuer=Vexel"}}));
      // The set-up button is hidden while two-factor codes are on, so the account is signed out
      // and comes back with them off.
      v->rig.run(v->c->account().logout());
      signInAs(*v, false);
      press(s.account().view()->setUpButton());
      v->settleUntil([&] { return v->dialog<TotpSetupPanel>() != nullptr; });
      v->shoot("settings_dialog_two_factor" + suffix);
      press(v->dialog<TotpSetupPanel>()->confirmButton());
      v->settle();
    }
  }
}

}  // namespace
}  // namespace vx
