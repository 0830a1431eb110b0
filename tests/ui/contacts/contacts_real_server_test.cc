// SPDX-License-Identifier: GPL-3.0-or-later
// The address book over a whole controller signed in to the real
// vexel-server on loopback: a device added, edited and deleted through the
// edit dialog reaches the account service, as its REST interface shows to
// another client of the same account.
#include <gtest/gtest.h>

#include "app/services/account/api_client.h"
#include "app/services/account/http/soup_http_transport.h"
#include "app/ui/contacts/contact_edit_dialog.h"
#include "app/ui/contacts/contacts_screen.h"
#include "app/ui/settings/question_dialog.h"
#include "tests/integration/controller/controller_fixture.h"
#include "tests/support/fake_auth_token_store.h"
#include "tests/ui/real_screen_view.h"
#include "tests/ui/screen_view_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::Device;
using test::press;
using test::runLoopUntil;
using View = test::RealScreenView<ContactsScreen>;

// Each test gets the server from the base class and drives the page through its widgets, then
// compares the page with what a separate client reads from the service.
class ContactsRealServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  // A member, so reduced motion holds for the whole of each test, dialogs included.
  test::ScopedReducedMotion reduced{true};

  // Another client of the account, reading the service's address book.
  std::vector<Contact> serverContacts(const std::string& email, const std::string& password) {
    // Each call builds a new client with its own token store and transport. It shares no state
    // with the desk device, so what it returns comes from the service and not from that device's
    // local list.
    auto api =
        std::make_shared<ApiClient>(std::make_shared<test::FakeAuthTokenStore>(), std::make_shared<SoupHttpTransport>(),
                                    server.baseUrl() + "/v1", [](std::optional<Account>) -> Task<void> { co_return; });
    // The order matters: the client is initialised, then signed in, and the address book is read
    // last because it belongs to the account.
    test::await(api->init());
    test::await(api->login(email, password));
    return test::await(api->contacts());
  }
};

TEST_F(ContactsRealServerTest, AddEditAndDeleteThroughTheDialogReachTheAccountService) {
  Device desk("desk", server), lab("lab", server);
  test::await(desk->account().registerAccount("desk@example.org", "correct horse battery"));
  ASSERT_TRUE(desk->account().isLoggedIn());
  View v(desk.controller, "fr", 1000, 760, ContactsScreen::Navigation{});
  ContactsScreen& s = *v.screen;

  press(s.addButton());
  auto* panel = v.waitDialog<ContactEditPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->trustedSwitch().control().get_sensitive()) << "signed in";
  panel->nameField().setText("Laboratoire");
  panel->idField().setText(lab->identity().vxId());
  panel->tagsField().setText("paris, étage 2");
  press(panel->saveButton());
  ASSERT_TRUE(runLoopUntil([&] { return s.rows().size() == 1; }));
  auto onServer = serverContacts("desk@example.org", "correct horse battery");
  ASSERT_EQ(onServer.size(), 1u);
  EXPECT_EQ(onServer[0].vxId, lab->identity().vxId());
  EXPECT_EQ(onServer[0].name, "Laboratoire");
  EXPECT_EQ(onServer[0].tags, (std::vector<std::string>{"paris", "étage 2"}));
  EXPECT_EQ(desk->account().contacts()[0].id, onServer[0].id) << "the service's id is kept";

  // Presence from the real service: the lab device is online.
  ASSERT_TRUE(runLoopUntil([&] { return s.rows().size() == 1 && s.rows()[0]->dot().online(); }));
  EXPECT_EQ(s.rows()[0]->actionButton().get_label(), "Se connecter");
  EXPECT_EQ(s.summary().get_text(), "1 appareils, 1 en ligne");
  v.shoot("contacts_real_online_fr");

  press(s.rows()[0]->editButton());
  panel = v.waitDialog<ContactEditPanel>();
  ASSERT_NE(panel, nullptr);
  panel->nameField().setText("Labo");
  panel->tagsField().setText("lyon");
  panel->trustedSwitch().control().set_active(true);
  press(panel->saveButton());
  ASSERT_TRUE(runLoopUntil([&] { return !s.rows().empty() && s.rows()[0]->nameLabel().get_text() == "Labo"; }));
  onServer = serverContacts("desk@example.org", "correct horse battery");
  ASSERT_EQ(onServer.size(), 1u);
  EXPECT_EQ(onServer[0].name, "Labo");
  EXPECT_EQ(onServer[0].tags, std::vector<std::string>{"lyon"});
  EXPECT_TRUE(onServer[0].trusted);

  press(s.rows()[0]->editButton());
  panel = v.waitDialog<ContactEditPanel>();
  ASSERT_NE(panel, nullptr);
  press(*panel->deleteButton());
  auto* question = v.waitDialog<QuestionPanel>();
  ASSERT_NE(question, nullptr);
  press(question->yesButton());
  ASSERT_TRUE(runLoopUntil([&] { return s.emptyState() != nullptr; }));
  ASSERT_TRUE(runLoopUntil([&] { return desk->account().deletedContacts().empty(); })) << "the deletion was sent";
  EXPECT_TRUE(serverContacts("desk@example.org", "correct horse battery").empty());
}

}  // namespace
}  // namespace vx
