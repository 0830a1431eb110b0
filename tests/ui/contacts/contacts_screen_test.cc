// SPDX-License-Identifier: GPL-3.0-or-later
// The address book page over a headless controller: the header's counts,
// the rows with presence, badges, tags and their button, search and order,
// the edit dialog (add, edit, invalid input, delete, the trusted switch),
// Connect and Resume, and a screenshot of each state in English and French.
#include <gtest/gtest.h>

#include "app/ui/contacts/contact_edit_dialog.h"
#include "app/ui/contacts/contacts_screen.h"
#include "app/ui/settings/question_dialog.h"
#include "protocol/vx_ids.h"
#include "tests/ui/screen_view_rig.h"

namespace vx {
namespace {

using test::ControllerTestRig;
using test::FakeHttpTransport;
using test::press;

// Stands in for the application's navigation: it records what the page asks for, so a test can
// check which contact or session a button passed on.
struct Navigation {
  std::vector<std::string> connected;
  std::vector<std::shared_ptr<SessionEngine>> resumed;
  // The two callbacks hold a pointer to this object, so it must stay in place and outlive the
  // screen that receives them.
  ContactsScreen::Navigation forScreen() {
    return {[this](const Contact& c) { connected.push_back(c.vxId); },
            [this](const std::shared_ptr<SessionEngine>& e) { resumed.push_back(e); }};
  }
};

class ContactsScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  // The scheduler is a fixture member and each view is a local of its test, so the view is gone
  // before the scheduler it was given.
  ScopedVirtualScheduler sched;
  test::ScopedReducedMotion reduced{true};
  Navigation nav;

  // Builds a controller and its page, 900 by 640, in the given language. All views of one test
  // report to the same nav.
  std::unique_ptr<test::ScreenViewRig<ContactsScreen>> open(const std::string& lang = "en") {
    return std::make_unique<test::ScreenViewRig<ContactsScreen>>(*sched, lang, 900, 640, nav.forScreen());
  }
  // Leaves the contact's own id unset, as for an entry that has not been saved yet.
  static Contact contact(const std::string& name, const std::string& vxId, std::vector<std::string> tags = {},
                         bool trusted = false) {
    Contact c;
    c.vxId = vxId;
    c.name = name;
    c.tags = std::move(tags);
    c.trusted = trusted;
    return c;
  }
  // Returns the names in the order the rows are shown, which lets one comparison check the filter
  // and the sorting together. The rows are read anew at each call.
  static std::vector<std::string> names(ContactsScreen& s) {
    std::vector<std::string> out;
    for (auto* row : s.rows()) out.push_back(row->nameLabel().get_text());
    return out;
  }
};

TEST_F(ContactsScreenTest, ListsPeersOnlineFirstWithTheirPresenceBadgesAndTags) {
  auto v = open();
  ContactsScreen& s = *v->screen;
  ASSERT_NE(s.emptyState(), nullptr);
  EXPECT_EQ(s.emptyState()->label().get_text(), "No device saved yet. Add an ID to find it here.");
  EXPECT_EQ(s.title().get_text(), "Address book");
  EXPECT_EQ(s.summary().get_text(), "0 devices, 0 online");
  v->shoot("contacts_empty_en");

  v->rig.run(v->c->account().saveContact(contact("bob", ControllerTestRig::kPeerId, {"lab", "paris"}, true)));
  v->rig.run(v->c->account().saveContact(contact("Zed", ControllerTestRig::kOtherPeerId)));
  v->rig.run(v->c->account().saveContact(contact("This device", ControllerTestRig::kLocalId)));
  EXPECT_EQ(names(s), (std::vector<std::string>{"bob", "Zed"})) << "this device is not listed";
  EXPECT_EQ(s.summary().get_text(), "2 devices, 0 online");

  v->rig.deliver(PresenceMessage{{PresenceItem{ControllerTestRig::kOtherPeerId, true, DateTime::now()}}});
  v->settle();
  EXPECT_EQ(names(s), (std::vector<std::string>{"Zed", "bob"})) << "online before offline";
  EXPECT_EQ(s.summary().get_text(), "2 devices, 1 online");
  ContactRow& zed = *s.rows()[0];
  ContactRow& bob = *s.rows()[1];
  EXPECT_TRUE(zed.dot().online());
  EXPECT_EQ(zed.detailLabel().get_text(), "222 222 226, online, Last connection never");
  EXPECT_EQ(bob.detailLabel().get_text(), "111 111 118, offline, Last connection never");
  EXPECT_TRUE(bob.trustedBadge().get_visible());
  EXPECT_EQ(bob.trustedBadge().get_text(), "Trusted");
  EXPECT_FALSE(zed.trustedBadge().get_visible());
  EXPECT_EQ(bob.tagTexts(), (std::vector<std::string>{"lab", "paris"}));
  EXPECT_EQ(zed.actionButton().get_label(), "Connect");
  EXPECT_TRUE(zed.actionButton().get_sensitive());
  EXPECT_EQ(bob.actionButton().get_label(), "Offline");
  EXPECT_FALSE(bob.actionButton().get_sensitive());
  EXPECT_EQ(bob.editButton().get_tooltip_text(), "Edit device");

  press(zed.actionButton());
  EXPECT_EQ(nav.connected, std::vector<std::string>{ControllerTestRig::kOtherPeerId});
  v->shoot("contacts_list_en");

  // French: every text of the page and the rows.
  v->setSettings([](AppSettings& st) { st.locale = "fr"; });
  EXPECT_EQ(s.title().get_text(), "Carnet d'adresses");
  EXPECT_EQ(s.summary().get_text(), "2 appareils, 1 en ligne");
  EXPECT_EQ(s.addButton().label(), "Ajouter un appareil");
  EXPECT_EQ(s.rows()[0]->detailLabel().get_text(), "222 222 226, en ligne, Dernière connexion jamais");
  EXPECT_EQ(s.rows()[1]->trustedBadge().get_text(), "De confiance");
  EXPECT_EQ(s.rows()[1]->actionButton().get_label(), "Hors ligne");
  EXPECT_EQ(s.rows()[0]->actionButton().get_label(), "Se connecter");
  v->shoot("contacts_list_fr");
}

TEST_F(ContactsScreenTest, SearchFindsNamesTagsAndIdDigitsAndKeepsTheCounts) {
  auto v = open();
  ContactsScreen& s = *v->screen;
  v->rig.run(v->c->account().saveContact(contact("Front desk", ControllerTestRig::kPeerId, {"Paris"})));
  v->rig.run(v->c->account().saveContact(contact("Lab", ControllerTestRig::kOtherPeerId)));
  struct Case {
    const char* search;
    std::vector<std::string> names;
  };
  // "paris" finds the tag "Paris", so case is ignored. "222 226" matches across a group boundary
  // of 222 222 226, and the empty search brings back both contacts in name order.
  const Case cases[] = {{"desk", {"Front desk"}},
                        {"paris", {"Front desk"}},
                        {"222", {"Lab"}},
                        {"222 226", {"Lab"}},
                        {"", {"Front desk", "Lab"}}};
  for (const auto& c : cases) {
    // Adds the search text to any failure message, as the expectations in the loop are otherwise
    // alike.
    SCOPED_TRACE(c.search);
    s.searchEntry().set_text(c.search);
    v->settle();
    EXPECT_EQ(names(s), c.names);
  }
  s.searchEntry().set_text("nowhere");
  v->settle();
  // A search without a match shows the same empty state, with the same text, as an address book
  // that has no contact.
  ASSERT_NE(s.emptyState(), nullptr);
  EXPECT_EQ(s.emptyState()->label().get_text(), "No device saved yet. Add an ID to find it here.");
  EXPECT_EQ(s.summary().get_text(), "2 devices, 0 online") << "the counts ignore the search";
  EXPECT_EQ(s.searchEntry().get_text(), "nowhere") << "the search survives a redraw";
}

TEST_F(ContactsScreenTest, TheDialogAddsEditsRefusesBadInputAndDeletesOnceConfirmed) {
  for (const char* lang : {"en", "fr"}) {
    SCOPED_TRACE(lang);
    auto v = open(lang);
    ContactsScreen& s = *v->screen;
    const bool fr = std::string(lang) == "fr";

    press(s.addButton());
    v->settle();
    auto* panel = v->dialog<ContactEditPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title().get_text(), fr ? "Ajouter un appareil" : "Add a device");
    EXPECT_EQ(panel->deleteButton(), nullptr) << "nothing to delete yet";
    EXPECT_FALSE(panel->trustedSwitch().control().get_sensitive()) << "trust needs an account";
    EXPECT_EQ(panel->tagsField().label().get_text(),
              fr ? "Étiquettes (séparées par des virgules)" : "Tags (comma separated)");
    panel->nameField().setText("  Front desk ");
    panel->idField().setText("111-111-118");
    EXPECT_EQ(panel->idField().text(), "111 111 118");
    panel->tagsField().setText(" paris, ,lab ");
    v->shoot(std::string("contacts_dialog_add_") + lang);
    press(panel->saveButton());
    v->settle();
    EXPECT_EQ(v->dialog<ContactEditPanel>(), nullptr);
    ASSERT_EQ(v->c->account().contacts().size(), 1u);
    Contact saved = v->c->account().contacts()[0];
    EXPECT_EQ(saved.name, "Front desk");
    EXPECT_EQ(saved.vxId, ControllerTestRig::kPeerId);
    EXPECT_EQ(saved.tags, (std::vector<std::string>{"paris", "lab"}));
    EXPECT_FALSE(saved.id.empty());
    ASSERT_EQ(s.rows().size(), 1u);

    // An empty name saves nothing and says so.
    press(s.rows()[0]->editButton());
    v->settle();
    panel = v->dialog<ContactEditPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title().get_text(), fr ? "Modifier l'appareil" : "Edit device");
    EXPECT_EQ(panel->nameField().text(), "Front desk");
    EXPECT_EQ(panel->idField().text(), "111 111 118");
    EXPECT_EQ(panel->tagsField().text(), "paris, lab");
    ASSERT_NE(panel->deleteButton(), nullptr);
    v->shoot(std::string("contacts_dialog_edit_") + lang);
    panel->nameField().setText("   ");
    press(panel->saveButton());
    v->settle();
    EXPECT_EQ(v->snack(), fr ? "Cet ID n'existe pas." : "This ID does not exist.");
    EXPECT_EQ(v->c->account().contacts()[0], saved) << "the old entry stays";

    // A real edit replaces the entry, keeping its id.
    press(s.rows()[0]->editButton());
    v->settle();
    panel = v->dialog<ContactEditPanel>();
    panel->nameField().setText("Reception");
    press(panel->saveButton());
    v->settle();
    ASSERT_EQ(v->c->account().contacts().size(), 1u);
    EXPECT_EQ(v->c->account().contacts()[0].name, "Reception");
    EXPECT_EQ(v->c->account().contacts()[0].id, saved.id);
    EXPECT_EQ(s.rows()[0]->nameLabel().get_text(), "Reception");

    // Cancel changes nothing; Delete removes the row once confirmed.
    press(s.rows()[0]->editButton());
    v->settle();
    panel = v->dialog<ContactEditPanel>();
    panel->nameField().setText("Ignored");
    press(panel->cancelButton());
    v->settle();
    EXPECT_EQ(v->c->account().contacts()[0].name, "Reception");
    press(s.rows()[0]->editButton());
    v->settle();
    // Delete asks first: "Cancel" keeps the contact, the red "Delete" removes it.
    press(*v->dialog<ContactEditPanel>()->deleteButton());
    v->settle();
    auto* question = v->dialog<QuestionPanel>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title().get_text(), fr ? "Supprimer ce contact ?" : "Delete this contact?");
    press(question->noButton());
    v->settle();
    EXPECT_EQ(v->c->account().contacts().size(), 1u);
    press(s.rows()[0]->editButton());
    v->settle();
    press(*v->dialog<ContactEditPanel>()->deleteButton());
    v->settle();
    question = v->dialog<QuestionPanel>();
    ASSERT_NE(question, nullptr);
    press(question->yesButton());
    v->settle();
    EXPECT_TRUE(v->c->account().contacts().empty());
    EXPECT_NE(s.emptyState(), nullptr);
  }
}

TEST_F(ContactsScreenTest, TheTrustedSwitchNeedsAnAccountAndAnOpenSessionOffersResume) {
  auto v = open();
  ContactsScreen& s = *v->screen;
  // Signing in comes before the dialog is opened, so that the panel finds an account and enables
  // the switch.
  v->rig.signIn();
  // The answer must be registered before Save is pressed. Its id, "srv-1", is one the device would
  // not make up, so finding it later proves that the service's reply was stored.
  v->rig.route("POST", "/contacts",
               FakeHttpTransport::json(201, Json{{"id", "srv-1"},
                                                 {"vx_id", ControllerTestRig::kPeerId},
                                                 {"name", "Desk"},
                                                 {"tags", Json::array()},
                                                 {"trusted", true}}));
  press(s.addButton());
  v->settle();
  auto* panel = v->dialog<ContactEditPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->trustedSwitch().control().get_sensitive());
  panel->nameField().setText("Desk");
  panel->idField().setText(ControllerTestRig::kPeerId);
  panel->trustedSwitch().control().set_active(true);
  press(panel->saveButton());
  v->settle();
  ASSERT_EQ(v->c->account().contacts().size(), 1u);
  EXPECT_EQ(v->c->account().contacts()[0].id, "srv-1") << "the service's answer";
  EXPECT_TRUE(v->c->account().contacts()[0].trusted);
  auto posted = v->rig.requestsTo("POST", "/contacts");
  // One save sends one request; a repeated POST would fail here.
  ASSERT_EQ(posted.size(), 1u);
  // A request without a body is read as an empty object, so the comparison fails cleanly instead
  // of parsing nothing.
  EXPECT_EQ(Json::parse(posted[0].body.value_or("{}"))["trusted"], true);

  // An outgoing session to the contact: "Session in progress" and Resume,
  // even while offline.
  auto engine = v->rig.run(v->c->sessions().connectTo(ControllerTestRig::kPeerId, "pw"));
  // The peer accepts: the answer repeats the engine's request id, which ties it to this session,
  // and brings the granted right and the peer's public key.
  v->rig.deliver(AnswerMessage{
      engine->requestId(), true, {SessionRight::control}, std::nullopt, v->rig.peerKeys.publicKeyBase64()});
  v->settle();
  ASSERT_EQ(v->c->sessions().sessionTo(ControllerTestRig::kPeerId), engine);
  // Taken after the view has settled, so the reference is to the row as drawn with the session.
  ContactRow& row = *s.rows()[0];
  EXPECT_TRUE(row.sessionBadge().get_visible());
  EXPECT_EQ(row.sessionBadge().get_text(), "Session in progress");
  // No presence was delivered in this test, so the peer counts as offline, yet the open session
  // takes precedence over the disabled "Offline" button.
  EXPECT_EQ(row.actionButton().get_label(), "Resume");
  press(row.actionButton());
  ASSERT_EQ(nav.resumed.size(), 1u);
  // Resume hands over the running engine itself, so the existing session is continued and no new
  // one is started.
  EXPECT_EQ(nav.resumed[0], engine);
  v->shoot("contacts_session_en");
}

}  // namespace
}  // namespace vx
