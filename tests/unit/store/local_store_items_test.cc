// SPDX-License-Identifier: GPL-3.0-or-later
// LocalStore's non-secret items over an in-memory preferences store.
#include "app/services/storage/local_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/virtual_scheduler.h"
#include "tests/support/fake_keyring_probe.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Runs LocalStore's settings, lists, account and identifiers against fakes in place of the
// preferences, keyring and probe. The tests drive the asynchronous load and save methods, and
// several look into the shared preferences entries, where objects and lists lie as JSON text.
// Writing to those entries by hand stands for content left by an earlier run; damaged content has
// to read as a default, none or an empty list. The fixture declares store last because its
// initialiser calls makeStore, which uses tmp and prefs.
class LocalStoreItems : public testing::Test {
 protected:
  std::shared_ptr<LocalStore> makeStore() {
    return LocalStore::create({prefs, std::make_shared<test::FakeSecretStore>(),
                               std::make_shared<test::FakeKeyringProbe>(false), tmp.file("config")});
  }
  // The entry is a string that itself contains JSON, so it is taken out as text first and then
  // parsed. A missing key throws and so fails the test.
  Json stored(const std::string& key) { return Json::parse(prefs->entries.at(key).get<std::string>()); }

  test::TempDir tmp;
  std::shared_ptr<test::FakePreferences> prefs = std::make_shared<test::FakePreferences>();
  std::shared_ptr<LocalStore> store = makeStore();
};

// Entries differ by n in two fields, the time by one second per step and the remote: logEntry(2)
// is two seconds after logEntry(0) and has remote 100000002. A lost or swapped entry therefore
// shows in a comparison.
ConnectionLogEntry logEntry(int n) {
  ConnectionLogEntry e;
  e.at = DateTime::fromMillis(1767225600000LL + n * 1000LL);
  e.event = "refused";
  e.remote = std::to_string(100000000 + n);
  e.detail = "blocked";
  return e;
}

TEST_F(LocalStoreItems, SettingsRoundTripAndAbsentOrUndecodableSettingsGiveTheDefaults) {
  EXPECT_EQ(test::await(store->loadSettings()), AppSettings{});
  // Broken text, an array in place of the object, a number as the theme and an object as the list:
  // none of them may throw.
  for (const char* text : {"not json", "[1,2]", R"({"theme_mode": 5})", R"({"allow_list": {"a": 1}})"}) {
    SCOPED_TRACE(text);
    prefs->entries["vx.settings"] = text;
    EXPECT_EQ(test::await(store->loadSettings()), AppSettings{});
  }
  AppSettings changed = AppSettings{}.copyWith([](AppSettings& s) {
    s.locale = "en";
    s.blockList = {"123456789"};
    s.acceptsIncoming = false;
  });
  test::await(store->saveSettings(changed));
  EXPECT_EQ(stored("vx.settings"), changed.toJson());
  EXPECT_EQ(test::await(store->loadSettings()), changed);
}

TEST_F(LocalStoreItems, ContactsAndHistoryRoundTripInOrder) {
  Contact a;
  a.id = "1";
  a.vxId = "123456782";
  a.name = "North office";
  a.tags = {"work"};
  a.trusted = true;
  Contact b;
  b.id = "2";
  b.vxId = "987654321";
  b.platform = "linux";
  test::await(store->saveContacts({a, b}));
  EXPECT_EQ(test::await(store->loadContacts()), (std::vector<Contact>{a, b}));

  SessionRecord r;
  r.id = "r1";
  r.remoteVxId = "123456782";
  r.direction = SessionDirection::incoming;
  r.startedAt = DateTime::fromMillis(1767225600000LL);
  r.durationS = 42;
  r.transport = Transport::relay;
  test::await(store->saveHistory({r}));
  auto history = test::await(store->loadHistory());
  ASSERT_EQ(history.size(), 1u);
  // Records are compared through their JSON form, so a field that toJson leaves out would go
  // unnoticed here.
  EXPECT_EQ(history[0].toJson(), r.toJson());
}

TEST_F(LocalStoreItems, AnyMalformedElementEmptiesTheWholeList) {
  struct Case {
    const char* key;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"vx.contacts", R"([{"id": "1", "name": "fine"}, 5])"},         // element that is not an object
      {"vx.contacts", R"([{"id": "1"}, {"name": ["wrong type"]}])"},  // wrongly typed field
      {"vx.history", R"([{"id": "1"}, {"duration_s": "long"}])"},
      {"vx.connection_log", R"([{"event": "ended"}, {"remote": 5}])"},
      {"vx.history", R"({"id": "1"})"},  // not an array
      {"vx.connection_log", "[{"},       // not JSON
  };
  // All three lists are loaded in each case: the one under test must be empty because of its bad
  // content, the other two because their keys were cleared. Where a good element comes first, an
  // empty result shows that no partial list is returned.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.text);
    prefs->entries.clear();
    prefs->entries[c.key] = c.text;
    EXPECT_TRUE(test::await(store->loadContacts()).empty());
    EXPECT_TRUE(test::await(store->loadHistory()).empty());
    EXPECT_TRUE(test::await(store->loadConnectionLog()).empty());
  }
}

TEST_F(LocalStoreItems, ConnectionLogKeepsTheNewest500EntriesOldestFirst) {
  // Nothing is stored yet, so this append has to start a new list.
  test::await(store->appendConnectionLog(logEntry(0)));
  EXPECT_EQ(test::await(store->loadConnectionLog()), (std::vector<ConnectionLogEntry>{logEntry(0)}));

  // The full log is put into the preferences directly, which saves 500 appends. Entries 1 to 500
  // and the appended 501 are one over the limit, so entry 1 goes and 2 to 501 stay.
  Json full = Json::array();
  for (int n = 1; n <= 500; ++n) full.push_back(logEntry(n).toJson());
  prefs->entries["vx.connection_log"] = full.dump();
  test::await(store->appendConnectionLog(logEntry(501)));

  Json saved = stored("vx.connection_log");
  ASSERT_EQ(saved.size(), 500u);
  EXPECT_EQ(saved.front(), logEntry(2).toJson()) << "the oldest entry is dropped";
  EXPECT_EQ(saved.back(), logEntry(501).toJson());
}

TEST_F(LocalStoreItems, AppendsAskedForTogetherAreAllKeptInOrder) {
  // Started without waiting, as the controller logs a session's end and a
  // refusal that arrive together, over a store whose reads take a turn of
  // the loop: none may overwrite another.
  prefs->answerLater = true;
  std::vector<Task<void>> appends;
  // An append extends the list already stored. If all five read it before the first write, each
  // would start from nothing and a single entry would remain.
  for (int n = 0; n < 5; ++n) appends.push_back(store->appendConnectionLog(logEntry(n)));
  for (auto& t : appends) test::await(std::move(t));
  EXPECT_EQ(test::await(store->loadConnectionLog()),
            (std::vector<ConnectionLogEntry>{logEntry(0), logEntry(1), logEntry(2), logEntry(3), logEntry(4)}));
}

TEST_F(LocalStoreItems, DeletedContactsReadScalarsAsTextAndAnythingElseAsEmpty) {
  prefs->entries["vx.contacts.deleted"] = R"({"123456782": 42, "987654321": "abc", "111111111": true})";
  EXPECT_EQ(test::await(store->loadDeletedContacts()),
            (std::map<std::string, std::string>{{"123456782", "42"}, {"987654321", "abc"}, {"111111111", "true"}}));
  // null is treated like an array here and does not become the text "null". The last two inputs
  // are an array in place of the object and text that is not JSON.
  for (const char* bad : {R"({"123456782": [1]})", R"({"123456782": null})", "[]", "nope"}) {
    SCOPED_TRACE(bad);
    prefs->entries["vx.contacts.deleted"] = bad;
    EXPECT_TRUE(test::await(store->loadDeletedContacts()).empty());
  }
  std::map<std::string, std::string> deleted{{"123456782", "s-1"}};
  test::await(store->saveDeletedContacts(deleted));
  EXPECT_EQ(test::await(store->loadDeletedContacts()), deleted);
}

TEST_F(LocalStoreItems, SavingNoAccountRemovesTheEntry) {
  Account account;
  account.id = "7";
  account.email = "ana@example.org";
  account.totpEnabled = true;
  test::await(store->saveAccount(account));
  EXPECT_EQ(test::await(store->loadAccount()), account);

  // Saving nullopt removes the key and does not store null, so no account data stays in the
  // preferences.
  test::await(store->saveAccount(std::nullopt));
  EXPECT_FALSE(prefs->has("vx.account"));
  EXPECT_EQ(test::await(store->loadAccount()), std::nullopt);

  // A wrongly typed field makes the account read as none, not as an account with default values.
  prefs->entries["vx.account"] = R"({"totp_enabled": "yes"})";
  EXPECT_EQ(test::await(store->loadAccount()), std::nullopt);
}

TEST_F(LocalStoreItems, DeviceIdAndFailedAttemptsHaveTheirDefaultsAndRoundTrip) {
  EXPECT_EQ(test::await(store->loadVxId()), std::nullopt);
  EXPECT_EQ(test::await(store->failedAttempts()), 0);
  test::await(store->saveVxId("123456782"));
  test::await(store->setFailedAttempts(3));
  EXPECT_EQ(test::await(store->loadVxId()), std::optional<std::string>("123456782"));
  EXPECT_EQ(test::await(store->failedAttempts()), 3);
  // The counter is stored as a JSON number, unlike the lists, which are stored as text.
  EXPECT_EQ(prefs->entries.at("vx.security.failed_attempts"), Json(3));
}

TEST_F(LocalStoreItems, MachineIdIsMadeFromTheClockOnceAndThenKept) {
  ScopedVirtualScheduler sched;
  // The id is derived from the wall clock, so the clock is fixed to make the result predictable.
  sched->setWallMicros(1767225612345827LL);
  // 16 bytes of the clock shifted by 0..7 bits, URL-safe Base64, then the
  // clock in base 36 (worked out independently of the code under test).
  const std::string expected = "4_F4PB4Ph0Pj8Xg8Hg-HQw==hefg8l6e3n";
  auto first = store->machineId();
  // Runs the store's queued steps by hand. Checking done before awaiting shows that the id is
  // ready without virtual time moving on.
  sched->runPosted();
  ASSERT_TRUE(first.done());
  EXPECT_EQ(test::await(first), expected);
  EXPECT_EQ(prefs->entries.at("vx.machine_id"), Json(expected));

  // An id made anew five seconds later would differ, so an equal one must come from the stored
  // entry.
  sched->advance(std::chrono::seconds(5));
  auto again = store->machineId();
  sched->runPosted();
  EXPECT_EQ(test::await(again), expected);
}

}  // namespace
}  // namespace vx
