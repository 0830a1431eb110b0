// SPDX-License-Identifier: GPL-3.0-or-later
// The settings screen over a whole controller against the real vexel-server
// on loopback, driven as a person would: registering through the form,
// turning on two-factor codes by scanning the drawn QR code and typing the
// code it gives, signing out and in again through the code step; setting the
// permanent password so that a second device connects without being asked;
// blocking that device and reading the refusal in the connection log card;
// launching at login through the shell's real app channel; and the
// permissions assistant reading the status again when the window returns
// to the front.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <ctime>

#include "app/ui/permissions/permissions_wizard.h"
#include "app/ui/settings/permanent_password_dialog.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/settings/totp_setup_dialog.h"
#include "protocol/vx_ids.h"
#include "server/accounts/totp.h"
#include "shell/app_channel.h"
#include "tests/integration/controller/controller_fixture.h"
#include "tests/support/shell_app_channel.h"
#include "tests/ui/real_screen_view.h"
#include "tests/ui/screen_view_rig.h"
#include "tests/ui/settings/qr_reader.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::Device;
using test::press;
using test::runLoopFor;
using test::runLoopUntil;
using View = test::RealScreenView<SettingsScreen>;

// The autostart entry goes under a configuration directory of this test
// run, chosen before anything asks GLib where that directory is.
const bool kPrivateConfig = [] {
  static test::TempDir dir;
  g_setenv("XDG_CONFIG_HOME", dir.file("xdg-config").c_str(), TRUE);
  return true;
}();

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The "secret" parameter of an otpauth URL.
std::string secretOf(const std::string& url) {
  const auto at = url.find("secret=");
  if (at == std::string::npos) return "";
  const auto end = url.find('&', at);
  return url.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

class SettingsRealServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  test::ScopedReducedMotion reduced{true};
};

TEST_F(SettingsRealServerTest, RegisterTurnOnTwoFactorByTheQrCodeSignOutAndSignInWithTheCode) {
  Device host("host", server);
  View v(host.controller, "en", 1000, 860);
  SettingsScreen& s = *v.screen;

  SignInForm* form = s.account().form();
  ASSERT_NE(form, nullptr);
  form->emailField().setText("  ann@example.org ");
  form->passwordField().setText("correct horse battery");
  v.shoot("settings_real_register_en");
  press(form->createButton());
  ASSERT_TRUE(runLoopUntil([&] { return host->account().isLoggedIn() && s.account().signedIn(); }, 20s));
  EXPECT_EQ(host->account().account()->email, "ann@example.org");
  EXPECT_EQ(s.account().card().subtitleLabel()->get_text(), "ann@example.org");
  AccountView* view = s.account().view();
  EXPECT_EQ(view->twoFactorBadge().get_text(), "Disabled");

  // Two-factor codes: the QR code as a camera sees it gives the secret.
  press(view->setUpButton());
  auto* totp = v.waitDialog<TotpSetupPanel>();
  ASSERT_NE(totp, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return totp->qrCode().get_allocated_width() >= TotpSetupPanel::kQrSize; }));
  v.shoot("settings_real_two_factor_dialog_en");
  auto decoded = test::readQrCode(totp->qrCode());
  ASSERT_EQ(decoded.size(), 1u) << "the drawn QR code does not scan";
  EXPECT_EQ(decoded[0].rfind("otpauth://totp/Vexel:", 0), 0u) << decoded[0];
  const std::string secret = secretOf(decoded[0]);
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_EQ(totp->secretLabel().get_text(), secret) << "the secret is shown as text too";
  const std::int64_t confirmedAt = unixNow();
  totp->codeField().setText(server::Totp::codeAt(secret, confirmedAt));
  press(totp->confirmButton());
  ASSERT_TRUE(runLoopUntil([&] { return host->account().account() && host->account().account()->totpEnabled; }, 20s));
  ASSERT_TRUE(runLoopUntil([&] { return view->twoFactorBadge().get_text() == "Enabled"; }));
  EXPECT_EQ(view->twoFactorBadge().tone(), VxBadgeTone::ok);
  EXPECT_FALSE(view->setUpButton().get_visible());
  EXPECT_TRUE(server.outputContains("two-factor enabled"));

  // Signing out brings the form back.
  press(*s.account().card().actionButton());
  // (The form may come back a turn before the controller drops the account.)
  ASSERT_TRUE(runLoopUntil(
      [&] {
        return !host->account().isLoggedIn() && s.account().form() != nullptr && !host->account().account().has_value();
      },
      20s));

  // Signing in asks for a code; the next code of the same secret opens it.
  form = s.account().form();
  form->emailField().setText("ann@example.org");
  form->passwordField().setText("correct horse battery");
  press(form->signInButton());
  ASSERT_TRUE(runLoopUntil([&] { return form->codeStep() && !form->busy(); }, 20s));
  EXPECT_FALSE(host->account().isLoggedIn());
  v.shoot("settings_real_code_step_en");
  // A wrong code says so and leaves the code step open. (A code that none
  // of the time steps the service accepts would give.)
  std::string wrong = server::Totp::codeAt(secret, unixNow());
  for (;;) {
    wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
    bool accepted = false;
    for (long long step = -2; step <= 3; ++step)
      accepted = accepted || server::Totp::codeAt(secret, unixNow() + step * 30) == wrong;
    if (!accepted) break;
  }
  form->codeField().setText(wrong);
  press(form->signInButton());
  ASSERT_TRUE(runLoopUntil(
      [&] {
        return test::snackText(v.window) == "Wrong code: enter the code your authenticator app shows now." &&
               !form->busy();
      },
      20s));
  EXPECT_TRUE(form->codeStep());
  EXPECT_EQ(form->codeField().text(), "");
  EXPECT_FALSE(host->account().isLoggedIn());
  // A code works once: the one of the next time step.
  form->codeField().setText(server::Totp::codeAt(secret, std::max(unixNow(), confirmedAt + 30)));
  press(form->signInButton());
  ASSERT_TRUE(runLoopUntil([&] { return host->account().isLoggedIn() && s.account().signedIn(); }, 20s));
  EXPECT_TRUE(host->account().account()->totpEnabled);
  EXPECT_EQ(s.account().view()->twoFactorBadge().get_text(), "Enabled");
  v.shoot("settings_real_signed_in_en");
  EXPECT_FALSE(logs.contains("correct horse battery"));
}

TEST_F(SettingsRealServerTest, APermanentPasswordLetsASecondDeviceInWithoutAskingAndABlockedIdIsRefusedAndLogged) {
  Device host("host", server), visitor("visitor", server);
  // The account with two-factor codes, made without the screen (the test
  // above goes through it).
  await(host->account().registerAccount("desk@example.org", "correct horse battery"));
  auto setup = await(host->api()->totpSetup());
  await(host->api()->totpConfirm(server::Totp::codeAt(setup["secret"], unixNow())));
  await(host->account().syncAccountData());
  ASSERT_TRUE(host->account().account()->totpEnabled);

  View v(host.controller, "en", 1000, 860);
  SettingsScreen& s = *v.screen;
  PermanentPasswordRow& row = s.security().permanentPassword();
  ASSERT_TRUE(runLoopUntil([&] { return row.button().get_sensitive(); }));
  press(row.button());
  auto* dialog = v.waitDialog<PermanentPasswordPanel>();
  ASSERT_NE(dialog, nullptr);
  dialog->passwordField().setText("unattended-pass");
  press(dialog->saveButton());
  ASSERT_TRUE(runLoopUntil([&] { return host->settings().permanentPasswordSet; }));
  ASSERT_TRUE(runLoopUntil([&] { return row.badge().get_text() == "Set"; }));

  auto engine = await(visitor->sessions().connectTo(host->identity().vxId(), "unattended-pass"));
  ASSERT_TRUE(linkPeers(visitor, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  EXPECT_TRUE(host->incoming().requests().empty()) << "nobody was asked";
  ASSERT_EQ(host->sessions().hostSessions().size(), 1u);
  auto hosted = host->sessions().hostSessions()[0];
  ASSERT_TRUE(runLoopUntil([&] { return host.log("auto_accepted").size() == 1; }));
  await(engine->end("ended_by_client"));
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::ended));

  // The visitor's ID typed into the block list, as a person does: the list
  // is taken when the area loses the focus.
  ASSERT_TRUE(v.activate()) << "the window never got the focus";
  IdListField& block = s.security().blockList();
  block.area().grab_focus();
  ASSERT_TRUE(runLoopUntil([&] { return block.area().has_focus(); }));
  block.setText(VxIds::format(visitor->identity().vxId()) + "\n12345");
  s.profile().displayNameField().entry().grab_focus();
  ASSERT_TRUE(
      runLoopUntil([&] { return host->settings().blockList == std::vector<std::string>{visitor->identity().vxId()}; }));
  EXPECT_EQ(block.text(), VxIds::format(visitor->identity().vxId()));

  EXPECT_EQ(refusalOf(visitor, host, host->incoming().sessionPassword()), "blocked");
  ConnectionLogCard& log = s.connectionLog();
  ASSERT_TRUE(runLoopUntil([&] { return !log.rows().empty() && log.rows()[0].event->get_text() == "Refused"; }));
  EXPECT_EQ(log.rows()[0].event->tone(), VxBadgeTone::warn);
  EXPECT_EQ(log.rows()[0].text->get_text(), VxIds::format(visitor->identity().vxId()) + " blocked");
  EXPECT_EQ(log.entries()[0].detail, "blocked");
  EXPECT_EQ(log.entries()[0].remote, visitor->identity().vxId());
  v.shoot("settings_real_connection_log_en");
  test::saveScreenshot(log, "settings_real_connection_log_card_en");
}

TEST_F(SettingsRealServerTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
  test::ShellAppChannel app;
  Device host("host", server, nullptr, app.channel());
  View v(host.controller, "fr", 1000, 860);
  BackgroundCard& bg = v.screen->background();
  const std::string entry = AutostartPath();
  ASSERT_EQ(entry.find(g_getenv("XDG_CONFIG_HOME")), 0u) << "the entry must land in this run's directory";
  g_remove(entry.c_str());
  EXPECT_EQ(bg.launchAtLoginSwitch().titleLabel().get_text(), "Lancer à l'ouverture de session");

  bg.launchAtLoginSwitch().control().set_active(true);
  ASSERT_TRUE(runLoopUntil([&] { return host->settings().launchAtLogin; }));
  EXPECT_TRUE(g_file_test(entry.c_str(), G_FILE_TEST_IS_REGULAR));
  EXPECT_TRUE(IsLaunchAtLogin());

  bg.launchAtLoginSwitch().control().set_active(false);
  ASSERT_TRUE(runLoopUntil([&] { return !host->settings().launchAtLogin; }));
  EXPECT_FALSE(g_file_test(entry.c_str(), G_FILE_TEST_EXISTS));
  EXPECT_TRUE(bg.launchAtLoginSwitch().control().get_sensitive());
}

TEST_F(SettingsRealServerTest, ThePermissionsAssistantReadsTheStatusAgainEachTimeTheWindowReturns) {
  Device host("host", server);
  View v(host.controller, "en", 1000, 860);
  ASSERT_TRUE(v.activate());
  press(v.screen->security().permissionsRow().assistantButton());
  auto* wizard = v.waitDialog<PermissionsWizard>();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->stepCount(), 0u);
  // The window's own activation may still be on its way: count from here.
  runLoopFor(200ms);
  const int before = host.native->count("permissions");
  const int refreshesBefore = wizard->foregroundRefreshes();

  Gtk::Window other;
  other.set_default_size(200, 120);
  other.show_all();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    other.present();
    ASSERT_TRUE(runLoopUntil([&] { return other.is_active() && !v.window.is_active(); }));
    ASSERT_TRUE(v.activate());
    ASSERT_TRUE(runLoopUntil([&] { return host.native->count("permissions") >= before + round; }))
        << host.native->count("permissions") << " reads, " << before << " before";
    EXPECT_EQ(wizard->foregroundRefreshes(), refreshesBefore + round);
  }
  press(wizard->doneButton());
  ASSERT_TRUE(runLoopUntil([&] { return v.dialog<PermissionsWizard>() == nullptr; }));
  other.present();
  runLoopUntil([&] { return other.is_active(); });
  ASSERT_TRUE(v.activate());
  runLoopFor(100ms);
  EXPECT_EQ(host.native->count("permissions"), before + 2) << "closed: no more re-reads";
}

}  // namespace
}  // namespace vx
