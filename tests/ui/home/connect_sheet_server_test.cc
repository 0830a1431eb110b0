// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting from the home screen of a device whose controller talks to the
// real vexel-server: the ID and password typed into the connect sheet open a
// session to the other device (and its page); with "Remember the password"
// the next connection needs no sheet; once the other device no longer takes
// that password it is forgotten and the sheet asks again. A link that asks
// to link the device to the signed-in account waits for the user's answer
// in a sheet that names the device by its ID.
#include <gtest/gtest.h>

#include "app/ui/home/connect_sheet_panel.h"
#include "app/ui/home/link_device_sheet.h"
#include "protocol/vx_ids.h"
#include "tests/ui/home/device_window.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Device;
using test::DeviceWindow;

class ConnectSheetServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  test::ScopedReducedMotion reduced{true};

  // The helper's home card asks for `id`; the number of client sessions
  // grows by one when a connection starts without the sheet.
  static void connectFromCard(DeviceWindow& w, const std::string& id) {
    w.home().controlCard().idField().setText(id);
    w.home().controlCard().connectButton().button().clicked();
  }
  static std::shared_ptr<SessionEngine> latest(Device& d) {
    return d->sessions().clientSessions().empty() ? nullptr : d->sessions().clientSessions().back();
  }
  static std::optional<std::string> remembered(Device& d, const std::string& id) {
    return test::await(d->store()->loadRemotePassword(id));
  }
};

TEST_F(ConnectSheetServerTest, TheTypedIdAndPasswordOpenASessionAndARememberedPasswordIsUsedUntilRefused) {
  Device helper("helper", server);
  Device helped("helped", server);
  test::await(helped->updateSettings(helped->settings().copyWith([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
  })));
  test::await(helped->setPermanentPassword(std::string("harbour-7")));
  DeviceWindow w(helper);
  const std::string id = helped->identity().vxId();

  connectFromCard(w, VxIds::format(id));
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(1));
  auto* sheet = w.all<ConnectSheetPanel>()[0];
  EXPECT_EQ(sheet->idLabel().text(), VxIds::format(id));
  sheet->passwordEntry()->set_text("harbour-7");
  sheet->rememberSwitch()->set_active(true);
  test::saveScreenshot(w.window, "connect_sheet_filled_en_light");
  sheet->connectButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return latest(helper) != nullptr; }, 10s));
  auto first = latest(helper);
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(first, SessionPhase::connected));
  EXPECT_TRUE(w.waitFor<ConnectSheetPanel>(0)) << "the sheet closed";
  EXPECT_EQ(w.shell->sessionPages().size(), 1u) << "the session's page opened";
  ASSERT_TRUE(test::runLoopUntil([&] { return remembered(helper, id).has_value(); }, 10s));
  EXPECT_EQ(remembered(helper, id), std::optional<std::string>("harbour-7"));

  // Ended; the next connection uses the remembered password, no sheet.
  test::await(first->end("ended_by_client"));
  helper->sessions().removeSession(first);
  connectFromCard(w, id);
  ASSERT_TRUE(test::runLoopUntil([&] { return latest(helper) && latest(helper) != first; }, 10s));
  auto second = latest(helper);
  EXPECT_TRUE(w.all<ConnectSheetPanel>().empty());
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(second, SessionPhase::connected));
  test::await(second->end("ended_by_client"));
  helper->sessions().removeSession(second);

  // The helped person changes the permanent password: the remembered one is
  // refused, then forgotten, and the sheet asks again.
  test::await(helped->setPermanentPassword(std::string("lighthouse-9")));
  connectFromCard(w, id);
  ASSERT_TRUE(test::runLoopUntil([&] { return latest(helper) && latest(helper) != second; }, 10s));
  auto third = latest(helper);
  EXPECT_TRUE(w.all<ConnectSheetPanel>().empty());
  ASSERT_TRUE(test::runLoopUntil([&] { return isFinal(third->phase()); }, 20s));
  EXPECT_EQ(third->reason(), std::optional<std::string>("bad_password"));
  ASSERT_TRUE(test::runLoopUntil([&] { return !remembered(helper, id).has_value(); }, 10s));
  helper->sessions().removeSession(third);
  connectFromCard(w, id);
  EXPECT_TRUE(w.waitFor<ConnectSheetPanel>(1)) << "asked again";
}

TEST_F(ConnectSheetServerTest, ALinkAskingToLinkTheDeviceWaitsForTheUsersConfirmationNamingTheDevice) {
  Device helper("helper", server);
  Device helped("helped", server);
  test::await(helped->updateSettings(helped->settings().copyWith([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
    s.trustAccountDevices = true;  // so that only the user's answer stands in the way
  })));
  test::await(helper->account().registerAccount("helper@example.test", "correct horse battery"));
  ASSERT_TRUE(helper->account().isLoggedIn());
  DeviceWindow w(helper);

  // Declined: the session runs, nothing is linked.
  helper.links->emitLink("vexel://" + helped->identity().vxId() + "?pw=" + helped->incoming().sessionPassword() +
                         "&link=1");
  ASSERT_TRUE(w.waitFor<LinkDeviceSheet>(1)) << "no confirmation asked";
  auto engine = latest(helper);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  auto* sheet = w.all<LinkDeviceSheet>()[0];
  // A client learns the host's ID, not its name: the sheet names it by ID.
  EXPECT_EQ(sheet->deviceId().get_text(), VxIds::format(helped->identity().vxId()));
  EXPECT_FALSE(sheet->deviceName().get_visible());
  test::saveScreenshot(w.window, "link_device_sheet_en_light");
  sheet->cancelButton().button().clicked();
  ASSERT_TRUE(w.waitFor<LinkDeviceSheet>(0));
  // Had the link been made, it would have been while connected: end the
  // session and look once the helped device has seen the end.
  test::await(engine->end("ended_by_client"));
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        return !helped->sessions().hostSessions().empty() && isFinal(helped->sessions().hostSessions().back()->phase());
      },
      15s));
  EXPECT_FALSE(helped->identity().linked()) << "not linked without confirmation";
  helper->sessions().removeSession(engine);
}

TEST_F(ConnectSheetServerTest, AConfirmedLinkTakesTheDeviceIntoTheSignedInAccount) {
  Device helper("helper", server);
  Device helped("helped", server);
  test::await(helped->updateSettings(helped->settings().copyWith([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
    s.trustAccountDevices = true;  // the device gives its token only with this opt-in
  })));
  test::await(helper->account().registerAccount("helper@example.test", "correct horse battery"));
  ASSERT_TRUE(helper->account().isLoggedIn());
  DeviceWindow w(helper);
  helper.links->emitLink("vexel://" + helped->identity().vxId() + "?pw=" + helped->incoming().sessionPassword() +
                         "&link=1");
  ASSERT_TRUE(w.waitFor<LinkDeviceSheet>(1));
  auto engine = latest(helper);
  ASSERT_NE(engine, nullptr);
  w.all<LinkDeviceSheet>()[0]->confirmButton().button().clicked();
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  EXPECT_TRUE(test::runLoopUntil([&] { return helped->identity().linked(); }, 20s)) << "linked once confirmed";
}

}  // namespace
}  // namespace vx
