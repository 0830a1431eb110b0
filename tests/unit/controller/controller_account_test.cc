// SPDX-License-Identifier: GPL-3.0-or-later
// Account synchronisation, the address book, account trust, the settings,
// signing out, the permanent password, and the provisioning file.
#include <gtest/gtest.h>

#include "app/services/crypto/crypto_service.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

using test::ControllerTestRig;
using test::FakeHttpTransport;

// A contact in the service's form. It carries no "last_connected", and the tests below rely on
// that gap.
Json contactJson(const std::string& id, const std::string& vxId, const std::string& name) {
  return Json{{"id", id}, {"vx_id", vxId}, {"name", name}};
}

// The remaining fields keep their defaults, so a test that needs presence sets online itself.
Contact contact(const std::string& id, const std::string& vxId, const std::string& name) {
  Contact c;
  c.id = id;
  c.vxId = vxId;
  c.name = name;
  return c;
}

// Just the id and the start time vary, which is what merging and ordering the history depend on.
SessionRecord record(const std::string& id, std::int64_t millis) {
  SessionRecord r;
  r.id = id;
  r.remoteVxId = "111111118";
  r.startedAt = DateTime::fromMillis(millis);
  return r;
}

class ControllerAccount : public ::testing::Test {
 protected:
  // The controller starts signed out. Calling rig.start() again in a test acts as a restart on the
  // same stored data.
  void SetUp() override { c = rig.start(); }
  // Edits a copy of the current settings, so fields the edit does not touch stay as they are, and
  // sends it through updateSettings(), which does the uploading and registering under test.
  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  // Keeps the order of the contact list, so comparing the result also checks the sorting.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& k : c->account().contacts()) out.push_back(k.name);
    return out;
  }

  // Declared before the rig, which holds a reference to it and therefore has to be destroyed
  // first.
  ScopedVirtualScheduler sched;
  ControllerTestRig rig{*sched};
  std::shared_ptr<AppController> c;
};

// Signing in starts the synchronisation, so the local lists and the service's answers all have to
// be in place before that.
TEST_F(ControllerAccount, SynchronisationMergesContactsAndHistoryAndSendsPendingDeletions) {
  // Offline: two entries for one device, one online contact, one deletion.
  rig.run(c->account().saveContact(contact("l1", "111111118", "alice (old)")));
  rig.run(c->account().saveContact(contact("d1", "222222226", "dup one")));
  rig.run(c->account().saveContact(contact("d2", "222222226", "dup two")));
  rig.run(c->account().saveContact(contact("g1", "333333334", "gone")));
  // Deleted while signed out, so nothing can be sent yet. The deletion is remembered until the
  // synchronisation after sign-in.
  rig.run(c->account().deleteContact(contact("g1", "333333334", "gone")));
  ASSERT_EQ(c->account().deletedContacts().size(), 1u);
  PresenceMessage presence;
  presence.items.push_back(PresenceItem{"111111118", true, std::nullopt});
  rig.deliver(presence);
  // The service lists "r1" as well, so the merge has a duplicate to drop.
  rig.run(c->store()->saveHistory({record("r1", 100000)}));
  c = rig.start();
  ASSERT_TRUE(c->account().contacts().at(0).vxId == "111111118");
  // Delivered again for the restarted controller, so that the contact is online when the merge
  // replaces its entry.
  rig.deliver(presence);

  rig.route(
      "GET", "/contacts",
      FakeHttpTransport::json(200, Json{{"items", Json::array({contactJson("s1", "111111118", "Alice"),
                                                               contactJson("s3", "333333334", "Gone on the service"),
                                                               contactJson("s4", "444444442", "bob")})}}));
  rig.route("GET", "/sessions",
            FakeHttpTransport::json(
                200, Json{{"items", Json::array({record("r1", 100000).toJson(), record("r2", 200000).toJson(),
                                                 record("r0", 50000).toJson()})}}));
  rig.signIn();

  // "alice (old)" and the service's "Alice" share 111111118, and the service's entry wins. "bob"
  // is new, 333333334 is held back by the pending deletion, and of the two entries for 222222226
  // the one saved last remains.
  EXPECT_EQ(names(), (std::vector<std::string>{"Alice", "bob", "dup two"}));
  EXPECT_TRUE(c->account().contacts().at(0).online) << "the online dot survives the merge";
  // The local entry was called "g1"; the deletion finds the service's "s3" through the shared
  // device number 333333334.
  ASSERT_EQ(rig.requestsTo("DELETE", "/contacts/s3").size(), 1u) << "deleted with the service's id";
  EXPECT_TRUE(c->account().deletedContacts().empty());
  EXPECT_TRUE(rig.run(c->store()->loadDeletedContacts()).empty());
  std::vector<std::string> ids;
  for (const auto& r : c->sessions().history()) ids.push_back(r.id);
  // Newest first by start time, 200000, 100000, 50000, with "r1" once although both sides had it.
  EXPECT_EQ(ids, (std::vector<std::string>{"r2", "r1", "r0"}));
  EXPECT_EQ(rig.run(c->store()->loadContacts()).size(), 3u);
}

TEST_F(ControllerAccount, TheLastConnectionIsStoredAndOutlivesARestartASyncAndAnEdit) {
  rig.route("GET", "/contacts",
            FakeHttpTransport::json(200, Json{{"items", Json::array({contactJson("s1", "111111118", "Alice")})}}));
  rig.signIn();
  ASSERT_EQ(c->account().contacts().size(), 1u);
  EXPECT_FALSE(c->account().contacts()[0].lastConnected);
  const DateTime at = DateTime::fromMillis(1'767'000'000'000);
  // The contact is found by its device number, not by its id.
  rig.run(c->account().noteConnected("111111118", at));
  EXPECT_EQ(rig.run(c->store()->loadContacts()).at(0).lastConnected, at) << "stored";

  // The same device started again synchronises with a service whose copy
  // knows no last connection: the one noted here stays.
  c = rig.start();
  rig.run(c->account().syncAccountData());
  ASSERT_EQ(c->account().contacts().size(), 1u);
  EXPECT_EQ(c->account().contacts()[0].lastConnected, at);
  EXPECT_EQ(rig.run(c->store()->loadContacts()).at(0).lastConnected, at);

  // A later one on the service wins; an edit answered without one keeps ours.
  const DateTime later = DateTime::fromMillis(1'768'000'000'000);
  Json withLater = contactJson("s1", "111111118", "Alice");
  // The service sends the time as ISO text, so the checks below compare the parsed instant in
  // milliseconds.
  withLater["last_connected"] = later.toIso8601();
  rig.route("GET", "/contacts", FakeHttpTransport::json(200, Json{{"items", Json::array({withLater})}}));
  rig.run(c->account().syncAccountData());
  EXPECT_EQ(c->account().contacts()[0].lastConnected->millis(), later.millis());
  // The answer to the edit has no last connection. Taking it over unchanged would erase the time
  // known here.
  rig.route("PATCH", "/contacts/s1", FakeHttpTransport::json(200, contactJson("s1", "111111118", "Alice B.")));
  // A contact that has an id goes out as a PATCH to that id; one with an empty id is posted as
  // new.
  rig.run(c->account().saveContact(c->account().contacts()[0].copyWith([](Contact& k) { k.name = "Alice B."; })));
  EXPECT_EQ(c->account().contacts()[0].name, "Alice B.");
  EXPECT_EQ(c->account().contacts()[0].lastConnected->millis(), later.millis());
  EXPECT_EQ(rig.run(c->store()->loadContacts()).at(0).lastConnected->millis(), later.millis());
}

// Four outcomes of a deletion: a 503 keeps it pending, an empty id needs no request, a later
// success clears it, and a 404 counts as done.
TEST_F(ControllerAccount, FailedDeletionIsPostponedAndAContactThatNeverReachedTheServiceNeedsNoRequest) {
  test::LogCapture logs;
  rig.signIn();
  rig.routeError("DELETE", "/contacts/s9", 503, "unavailable");
  rig.run(c->account().deleteContact(contact("s9", "111111118", "x")));
  EXPECT_TRUE(logs.contains("contact deletion postponed: "));
  ASSERT_EQ(c->account().deletedContacts().size(), 1u);
  // Pending deletions are stored as device number to contact id, so they outlive a restart and can
  // still be matched when the service uses another id.
  EXPECT_EQ(rig.run(c->store()->loadDeletedContacts()).at("111111118"), "s9");

  rig.run(c->account().deleteContact(contact("", "222222226", "never sent")));
  // With an empty id the path would end right after the slash, and no such request was sent.
  EXPECT_EQ(rig.requestsTo("DELETE", "/contacts/").size(), 0u);
  ASSERT_EQ(c->account().deletedContacts().size(), 1u) << "only the failed one stays";

  // Takes the place of the 503 route, so the deletion repeated by the next synchronisation
  // succeeds.
  rig.route("DELETE", "/contacts/s9", FakeHttpTransport::json(200, Json::object()));
  rig.run(c->account().syncAccountData());
  EXPECT_TRUE(c->account().deletedContacts().empty());

  // Saved offline (a local id the service never saw), deleted once signed
  // in: the service's "not found" ends the deletion instead of repeating it.
  rig.routeError("DELETE", "/contacts/local-1", 404, "not_found");
  rig.run(c->account().deleteContact(contact("local-1", "333333334", "offline only")));
  EXPECT_TRUE(c->account().deletedContacts().empty());
  EXPECT_EQ(rig.requestsTo("DELETE", "/contacts/local-1").size(), 1u);
}

// The service's answer sets the id and the spelling of the name but says nothing about presence,
// so the online flag has to be carried over from the contact being saved.
TEST_F(ControllerAccount, SavingWhileSignedInTakesTheServicesAnswerAndKeepsPresence) {
  rig.signIn();
  rig.route("POST", "/contacts", FakeHttpTransport::json(200, contactJson("srv-1", "111111118", "Alice")));
  Contact fresh = contact("", "111111118", "alice");
  fresh.online = true;
  rig.run(c->account().saveContact(fresh));
  ASSERT_EQ(c->account().contacts().size(), 1u);
  EXPECT_EQ(c->account().contacts()[0].id, "srv-1");
  EXPECT_TRUE(c->account().contacts()[0].online);

  // Unreachable: kept locally with a generated id.
  rig.routeError("POST", "/contacts", 503, "unavailable");
  // The 503 does not reach the caller; the contact is added all the same and can be used offline.
  rig.run(c->account().saveContact(contact("", "222222226", "bob")));
  ASSERT_EQ(c->account().contacts().size(), 2u);
  EXPECT_EQ(c->account().contacts()[1].id.size(), 36u);
}

TEST_F(ControllerAccount, AccountTrustReregistersSetsTheFlagAndShowsARefusal) {
  rig.signIn();
  // Signing in may register by itself, so the checks compare with the number reached before the
  // setting changes.
  std::size_t registrations = rig.sent("register").size();
  rig.routeError("PATCH", "/devices/123456782", 403, "totp_required");
  setSettings([](AppSettings& s) { s.trustAccountDevices = true; });
  // An ASSERT, because the next check reads the last registration and has to be sure that it is
  // the new one.
  ASSERT_EQ(rig.sent("register").size(), registrations + 1);
  EXPECT_EQ(rig.sent("register").back()["trusted"], true);
  // The refusal keeps the service's code. It does not undo the registration, which has already
  // gone out with trusted set.
  EXPECT_EQ(c->account().trustRefusal(), "totp_required");

  rig.route("PATCH", "/devices/123456782", FakeHttpTransport::json(200, Json::object()));
  setSettings([](AppSettings& s) { s.trustAccountDevices = false; });
  // A change the service accepts removes the earlier refusal.
  EXPECT_FALSE(c->account().trustRefusal());
  // The first PATCH carried true, so the last one is the one to look at.
  auto patches = rig.requestsTo("PATCH", "/devices/123456782");
  EXPECT_EQ(Json::parse(*patches.back().body)["trusted"], false);
}

// Neither the theme nor the block list is part of what the device registers, so the edit leads to
// one PUT of the lists and no further registration.
TEST_F(ControllerAccount, ChangingOnlyTheThemeWhileSignedInUploadsTheListsWithoutReregistering) {
  rig.signIn();
  std::size_t registrations = rig.sent("register").size();
  setSettings([](AppSettings& s) {
    s.themeMode = "dark";
    s.blockList = {"222222226"};
  });
  EXPECT_EQ(rig.sent("register").size(), registrations);
  auto puts = rig.requestsTo("PUT", "/blocklist");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(Json::parse(*puts[0].body)["block"], Json::array({"222222226"}));
  EXPECT_EQ(rig.run(c->store()->loadSettings()).themeMode, "dark");
}

TEST_F(ControllerAccount, SigningOutWithdrawsTrustBeforeTheTokensAreDropped) {
  // Set before signing in, which loads the device list; the check after logout means something
  // only if the list was filled once.
  rig.route(
      "GET", "/devices",
      FakeHttpTransport::json(200, Json{{"items", Json::array({Json{{"vx_id", "111111118"}, {"trusted", true}}})}}));
  rig.signIn();
  ASSERT_EQ(c->account().trustedDevices().size(), 1u);
  // The number of requests so far is also the index of the first one that logout() will send.
  std::size_t before = rig.http->requests().size();
  rig.run(c->account().logout());
  ASSERT_GT(rig.http->requests().size(), before);
  const auto& first = rig.http->requests()[before];
  EXPECT_EQ(first.method, "PATCH");
  EXPECT_EQ(Json::parse(*first.body)["trusted"], false);
  // The withdrawal needs the access token. If the tokens were cleared first, this request would go
  // out without it and the device would stay trusted on the service.
  EXPECT_EQ(first.header("Authorization"), "Bearer acc");
  EXPECT_FALSE(c->account().isLoggedIn());
  EXPECT_FALSE(c->account().account());
  EXPECT_TRUE(c->account().trustedDevices().empty());
  EXPECT_FALSE(rig.run(c->store()->loadAccessToken()));
}

TEST_F(ControllerAccount, PermanentPasswordIsKeptOnlyAsItsDigest) {
  rig.run(c->setPermanentPassword(std::string("unattended-pass")));
  EXPECT_TRUE(c->settings().permanentPasswordSet);
  // The stored value is the SHA-256 digest in hex, enough to compare a password but not to show it
  // again.
  EXPECT_EQ(rig.run(c->store()->loadPermanentPasswordHash()),
            CryptoService::sha256Hex(std::string_view("unattended-pass")));
  // The plain text is searched for in both places a secret could end up, the secret store and the
  // file in the configuration directory.
  for (const auto& [key, value] : rig.secrets->items) EXPECT_EQ(value.find("unattended-pass"), std::string::npos);
  EXPECT_EQ(rig.dir.read("config/vexel/secrets.json").find("unattended-pass"), std::string::npos);
  // Passing no password removes the digest as well as the flag, so the two cannot disagree.
  rig.run(c->setPermanentPassword(std::nullopt));
  EXPECT_FALSE(c->settings().permanentPasswordSet);
  EXPECT_FALSE(rig.run(c->store()->loadPermanentPasswordHash()));
}

// There is no SetUp() here: the file is read while the controller starts, so each test writes it
// before calling rig.start().
class ControllerProvisioning : public ::testing::Test {
 protected:
  void provision(const Json& content) { rig.dir.write("config/vexel/provision.json", content.dump()); }
  bool fileLeft() const { return rig.dir.exists("config/vexel/provision.json"); }
  void loginRoute(const Json& answer) { rig.route("POST", "/auth/login", FakeHttpTransport::json(200, answer)); }

  ScopedVirtualScheduler sched;
  ControllerTestRig rig{*sched};
  test::LogCapture logs;
};

// Without an email no sign-in is tried, and the remaining entries are still applied. Deleting the
// file keeps the next start from applying them over later changes by the user.
TEST_F(ControllerProvisioning, IncomingSwitchAloneIsAppliedAndTheFileDeleted) {
  provision(Json{{"accepts_incoming", false}, {"launch_at_login", true}});
  auto c = rig.start();
  EXPECT_FALSE(c->settings().acceptsIncoming);
  EXPECT_TRUE(c->settings().launchAtLogin);
  // The switch is also passed on to the platform side, once, and not just kept in the settings.
  EXPECT_EQ(rig.appChannel->count("setLaunchAtLogin"), 1);
  EXPECT_FALSE(fileLeft());
  EXPECT_TRUE(rig.requestsTo("POST", "/auth/login").empty());
}

// The sign-in comes before the other entries, so its refusal leaves accepts_incoming at its old
// value. The file stays for another attempt, and the program starts normally all the same.
TEST_F(ControllerProvisioning, SignInThatNeedsACodeKeepsTheFile) {
  provision(Json{{"email", "admin@example.test"}, {"password", "pw"}, {"accepts_incoming", false}});
  loginRoute(Json{{"need_totp", true}});
  auto c = rig.start();
  EXPECT_TRUE(logs.contains("provisioning: sign-in refused (TOTP required)"));
  EXPECT_TRUE(fileLeft());
  EXPECT_TRUE(c->settings().acceptsIncoming) << "nothing after the refused sign-in is applied";
  EXPECT_TRUE(c->ready());
}

TEST_F(ControllerProvisioning, SignsInSetsAShortOrLongPermanentPasswordAndSkipsSignInWhenSignedIn) {
  Json user{{"id", "u1"}, {"email", "admin@example.test"}, {"display_name", "IT"}};
  loginRoute(Json{{"access_token", "acc"}, {"refresh_token", "ref"}, {"user", user}});
  rig.route("GET", "/me", FakeHttpTransport::json(200, user));
  // The spaces around the address are trimmed before it is sent. "short" has 5 characters and is
  // skipped without failing the provisioning, so the file is deleted.
  provision(Json{{"email", " admin@example.test "}, {"password", "pw"}, {"permanent_password", "short"}});
  auto c = rig.start();
  EXPECT_TRUE(c->account().isLoggedIn());
  EXPECT_FALSE(c->settings().permanentPasswordSet) << "shorter than 8 characters: ignored";
  EXPECT_FALSE(fileLeft());
  EXPECT_EQ(Json::parse(*rig.requestsTo("POST", "/auth/login").at(0).body)["email"], "admin@example.test");

  // "long enough" has 11 characters and is accepted. The tokens stored by the first start make a
  // second sign-in unnecessary, but the password entry is still applied.
  provision(Json{{"email", "admin@example.test"}, {"password", "pw"}, {"permanent_password", "long enough"}});
  c = rig.start();
  EXPECT_EQ(rig.requestsTo("POST", "/auth/login").size(), 1u) << "already signed in";
  EXPECT_TRUE(c->settings().permanentPasswordSet);
  EXPECT_FALSE(fileLeft());
}

// Two spaces trim to nothing, which counts as no email: nothing is left to do and the file goes. A
// 503 is a failure instead, so the file is kept for another start.
TEST_F(ControllerProvisioning, BlankEmailDoesNotSignInAndAServiceErrorKeepsTheFile) {
  provision(Json{{"email", "  "}, {"password", "pw"}});
  rig.start();
  EXPECT_TRUE(rig.requestsTo("POST", "/auth/login").empty());
  EXPECT_FALSE(fileLeft());

  provision(Json{{"email", "a@example.test"}, {"password", "pw"}});
  rig.routeError("POST", "/auth/login", 503, "unavailable");
  rig.start();
  EXPECT_TRUE(logs.contains("provisioning failed: ApiException"));
  EXPECT_TRUE(fileLeft());
}

// Where the server comes from, strongest first: the settings, the
// provisioning file, the system file, the environment (here the rig's own
// addresses). The provisioning file's server reaches the settings before its
// sign-in, which then goes to that server.
TEST_F(ControllerProvisioning, ServerComesFromSettingsThenProvisioningThenTheSystemFile) {
  const std::string rigSignaling = "ws://127.0.0.1:8787/v1/ws";
  // This controller is dropped at once; no file has been written yet, so the address can come from
  // the rig alone.
  EXPECT_EQ(rig.start()->server().signalingUrl, rigSignaling) << "no source: the environment's";

  rig.dir.write("etc/vexel.conf",
                "[server]\nsignaling_url=wss://etc.example.test/v1/ws\napi_url=https://etc.example.test/v1\n");
  auto c = rig.start();
  EXPECT_EQ(c->server().signalingUrl, "wss://etc.example.test/v1/ws");
  // The connector shows where the client really connected, not just which address was chosen.
  EXPECT_EQ(rig.connector->last().url(), "wss://etc.example.test/v1/ws");

  provision(Json{{"signaling_url", "wss://prov.example.test/v1/ws"},
                 {"api_url", "https://prov.example.test/v1"},
                 {"certificate_sha256", std::string(64, 'a')},
                 {"email", "a@example.test"},
                 {"password", "pw"}});
  // The provisioned server is written to the settings and overrides the system file from the step
  // before, which is still there.
  c = rig.start();
  EXPECT_EQ(c->settings().server.signalingUrl, "wss://prov.example.test/v1/ws");
  EXPECT_EQ(c->server().apiUrl, "https://prov.example.test/v1");
  EXPECT_EQ(rig.connector->last().url(), "wss://prov.example.test/v1/ws");
  // Guards the next line, since back() on an empty list is undefined.
  ASSERT_FALSE(rig.http->requests().empty());
  // The login went to the provisioned address. Signing in before the server was changed would have
  // sent the password to the previous one.
  EXPECT_EQ(rig.http->requests().back().url, "https://prov.example.test/v1/auth/login");

  // The settings' choice wins over a later provisioning file.
  auto chosen = c->settings().copyWith(
      [](AppSettings& s) { s.server = {"wss://mine.example.test/v1/ws", "https://mine.example.test/v1", ""}; });
  // No restart is needed: changing the server in the settings makes the client connect there
  // immediately.
  rig.run(c->updateSettings(chosen));
  EXPECT_EQ(rig.connector->last().url(), "wss://mine.example.test/v1/ws") << "moves at once";
  // By now the settings name a server, so this entry must not replace it; it could do so only
  // while they name none.
  provision(Json{{"signaling_url", "wss://other.example.test/v1/ws"}, {"api_url", "https://other.example.test/v1"}});
  c = rig.start();
  EXPECT_EQ(c->server().signalingUrl, "wss://mine.example.test/v1/ws");
  // Without the settings the system file decides. The provisioning file is not a separate source
  // here, because it acts by writing into the settings.
  EXPECT_EQ(c->serverWithoutSettings().signalingUrl, "wss://etc.example.test/v1/ws");
}

}  // namespace
}  // namespace vx
