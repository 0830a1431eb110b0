// SPDX-License-Identifier: GPL-3.0-or-later
// The settings screen's "Server" card over a whole controller against real
// vexel-servers on loopback: "Test" checks what is typed without saving it,
// "Save" refuses an address the URL rules forbid with the reason, and a
// saved server is where the device registers next, at once; emptying the
// fields goes back to the server of the environment.
#include <gtest/gtest.h>

#include "app/ui/settings/settings_screen.h"
#include "tests/integration/controller/controller_fixture.h"
#include "tests/ui/real_screen_view.h"
#include "tests/ui/screen_view_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Device;
using test::press;
using test::runLoopUntil;
using View = test::RealScreenView<SettingsScreen>;

class ServerCardTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  test::ScopedReducedMotion reduced{true};
};

void type(ServerCard& card, const std::string& signaling, const std::string& account) {
  card.signalingField().setText(signaling);
  card.accountField().setText(account);
  card.fingerprintField().setText("");
}

TEST_F(ServerCardTest, TestsWhatIsTypedRefusesPlainRemoteAddressesAndMovesTheDeviceOnSave) {
  Device host("host", server);
  View v(host.controller, "en", 1000, 2400);
  ServerCard& card = v.screen->server();
  EXPECT_EQ(card.signalingField().entry().get_placeholder_text(), server.signalingUrl()) << "the fallback as hint";

  test::TempDir otherDir;
  test::ServerProcess other;
  ASSERT_TRUE(other.start({"--db=" + otherDir.file("v.db")}));
  type(card, other.signalingUrl(), other.baseUrl() + "/v1");
  press(card.testButton());
  ASSERT_TRUE(runLoopUntil([&] { return !card.testing(); }, 30s));
  EXPECT_EQ(card.statusLabel().get_text(), "The server answers.");
  EXPECT_FALSE(host->settings().server.names()) << "a test saves nothing";

  type(card, other.signalingUrl(), "http://vexel.example.org/v1");
  press(card.saveButton());
  EXPECT_EQ(card.statusLabel().get_text(),
            "This server cannot be used: account address: plain http is only allowed to this machine");
  EXPECT_FALSE(host->settings().server.names());

  type(card, other.baseUrl() + "/v1", other.baseUrl() + "/v1");
  press(card.testButton());
  ASSERT_TRUE(runLoopUntil([&] { return !card.testing(); }, 30s));
  EXPECT_EQ(card.statusLabel().get_text(), "This server cannot be used: the signaling address must start with wss://");

  type(card, other.signalingUrl(), other.baseUrl() + "/v1");
  v.shoot("settings_server_card_en");
  press(card.saveButton());
  EXPECT_EQ(card.statusLabel().get_text(), "Server saved");
  ASSERT_TRUE(other.waitForLine("device registered: ", 30s)) << "the device did not move to the saved server";
  EXPECT_EQ(host->server().signalingUrl, other.signalingUrl());
  EXPECT_EQ(host->api()->baseUrl(), other.baseUrl() + "/v1");

  type(card, "", "");
  press(card.saveButton());
  EXPECT_FALSE(host->settings().server.names());
  EXPECT_EQ(host->server().signalingUrl, server.signalingUrl()) << "back to the environment's server";
}

}  // namespace
}  // namespace vx
