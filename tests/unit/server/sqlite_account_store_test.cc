// The account tables on an in-memory database: unique e-mails, the one-time
// exchange of refresh tokens and the ending of token families, per-account
// isolation of contacts and records, device links and trust, the
// two-factor step, cascading deletion and usage totals.
#include <gtest/gtest.h>

#include "server/accounts/sqlite_account_store.h"
#include "server/sqlite_db.h"

namespace vx::server {
namespace {

class SqliteAccountStoreTest : public ::testing::Test {
 protected:
  AccountRecord account(const std::string& id, const std::string& email) {
    AccountRecord a;
    a.id = id;
    a.email = email;
    a.passwordHash = "$argon2id$stub";
    a.createdAtMillis = 1;
    EXPECT_TRUE(store.createAccount(a));
    return a;
  }
  Contact contact(const std::string& id, const std::string& vxId, const std::string& name) {
    Contact c;
    c.id = id;
    c.vxId = vxId;
    c.name = name;
    c.tags = {"a", "b"};
    c.platform = "linux";
    return c;
  }

  SqliteDb db{":memory:"};
  SqliteAccountStore store{db};
};

TEST_F(SqliteAccountStoreTest, EmailsAreUniqueAndAccountsReadBackWhole) {
  AccountRecord a = account("acc-1", "ann@example.org");
  AccountRecord dup = a;
  dup.id = "acc-2";
  EXPECT_FALSE(store.createAccount(dup));
  auto read = store.findAccountByEmail("ann@example.org");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, "acc-1");
  EXPECT_EQ(read->passwordHash, a.passwordHash);
  EXPECT_EQ(read->locale, "fr");
  EXPECT_FALSE(read->totpEnabled);
  EXPECT_FALSE(store.findAccount("acc-2"));
}

TEST_F(SqliteAccountStoreTest, RefreshTokenIsUsedOnceAndRevokingAFamilyLeavesOthers) {
  account("acc-1", "ann@example.org");
  store.addRefreshToken({"r1", "acc-1", "fam-1", 1000, false});
  store.addAccessToken({"a1", "acc-1", "fam-1", 1000, false});
  store.addRefreshToken({"r2", "acc-1", "fam-2", 1000, false});
  store.addAccessToken({"a2", "acc-1", "fam-2", 1000, false});
  EXPECT_TRUE(store.useRefreshToken("r1"));
  EXPECT_FALSE(store.useRefreshToken("r1"));
  EXPECT_TRUE(store.findRefreshToken("r1")->used);
  store.revokeFamily("fam-1");
  EXPECT_FALSE(store.findRefreshToken("r1"));
  EXPECT_FALSE(store.findAccessToken("a1"));
  EXPECT_TRUE(store.findAccessToken("a2"));
  store.addAccessToken({"a3", "acc-1", "fam-3", 1000, false});
  store.revokeOtherFamilies("acc-1", "fam-3");
  EXPECT_FALSE(store.findAccessToken("a2"));
  EXPECT_FALSE(store.findRefreshToken("r2"));
  EXPECT_TRUE(store.findAccessToken("a3"));
  store.deleteExpiredTokens(1000);
  EXPECT_FALSE(store.findAccessToken("a3"));
}

TEST_F(SqliteAccountStoreTest, TotpStepOnlyMovesForward) {
  account("acc-1", "ann@example.org");
  store.setPendingTotp("acc-1", "SECRET");
  EXPECT_FALSE(store.findAccount("acc-1")->totpEnabled);
  store.enableTotp("acc-1", 100);
  EXPECT_TRUE(store.findAccount("acc-1")->totpEnabled);
  EXPECT_FALSE(store.advanceTotpStep("acc-1", 100));
  EXPECT_FALSE(store.advanceTotpStep("acc-1", 99));
  EXPECT_TRUE(store.advanceTotpStep("acc-1", 101));
  store.setPendingTotp("acc-1", "OTHER");  // ignored while codes are on
  EXPECT_EQ(store.findAccount("acc-1")->totpSecret, "SECRET");
  store.disableTotp("acc-1");
  EXPECT_EQ(store.findAccount("acc-1")->totpSecret, "");
  EXPECT_TRUE(store.advanceTotpStep("acc-1", 1));
}

TEST_F(SqliteAccountStoreTest, ContactsAndRecordsBelongToOneAccount) {
  account("acc-1", "ann@example.org");
  account("acc-2", "bob@example.org");
  store.createContact("acc-1", contact("c1", "123456782", "North office"));
  EXPECT_EQ(store.contacts("acc-1").size(), 1u);
  EXPECT_TRUE(store.contacts("acc-2").empty());
  EXPECT_FALSE(store.findContact("acc-2", "c1"));
  EXPECT_FALSE(store.updateContact("acc-2", contact("c1", "123456782", "stolen")));
  EXPECT_FALSE(store.deleteContact("acc-2", "c1"));
  EXPECT_EQ(store.findContact("acc-1", "c1"), contact("c1", "123456782", "North office"));

  SessionRecord older;
  older.id = "s1";
  older.remoteVxId = "123456782";
  older.startedAt = DateTime::fromMillis(1'000'000, true);
  SessionRecord newer = older;
  newer.id = "s2";
  newer.startedAt = DateTime::fromMillis(2'000'000, true);
  EXPECT_TRUE(store.addSession("acc-1", older));
  EXPECT_TRUE(store.addSession("acc-1", newer));
  EXPECT_FALSE(store.addSession("acc-1", older));
  EXPECT_TRUE(store.addSession("acc-2", older)) << "ids are per account";
  auto list = store.sessions("acc-1");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "s2");
  EXPECT_EQ(list[1].startedAt.micros(), older.startedAt.micros());
}

TEST_F(SqliteAccountStoreTest, DeviceMovingToAnotherAccountLosesItsTrust) {
  account("acc-1", "ann@example.org");
  account("acc-2", "bob@example.org");
  store.linkDevice({"123456782", "acc-1", "fp", false, 5});
  store.setDeviceTrusted("123456782", true);
  store.linkDevice({"123456782", "acc-1", "", false, 9});
  EXPECT_TRUE(store.findDeviceLink("123456782")->trusted) << "linking again keeps the mark";
  EXPECT_EQ(store.findDeviceLink("123456782")->linkedAtMillis, 5);
  store.linkDevice({"123456782", "acc-2", "", false, 10});
  auto link = store.findDeviceLink("123456782");
  EXPECT_EQ(link->accountId, "acc-2");
  EXPECT_FALSE(link->trusted);
  EXPECT_TRUE(store.deviceLinks("acc-1").empty());
  EXPECT_TRUE(store.unlinkDevice("123456782"));
  EXPECT_FALSE(store.unlinkDevice("123456782"));
}

TEST_F(SqliteAccountStoreTest, DeletingAnAccountRemovesAllItOwnsAndNamesItsDevices) {
  account("acc-1", "ann@example.org");
  store.addAccessToken({"a1", "acc-1", "fam-1", 1000, false});
  store.createContact("acc-1", contact("c1", "123456782", "x"));
  store.putAccessLists("acc-1", {{"123456782"}, {}});
  store.linkDevice({"123456782", "acc-1", "", false, 1});
  EXPECT_EQ(store.deleteAccount("acc-1"), std::vector<std::string>{"123456782"});
  EXPECT_FALSE(store.findAccount("acc-1"));
  EXPECT_FALSE(store.findAccessToken("a1"));
  EXPECT_FALSE(store.findContact("acc-1", "c1"));
  EXPECT_FALSE(store.findDeviceLink("123456782"));
  EXPECT_TRUE(store.accessLists("acc-1").allow.empty());
}

TEST_F(SqliteAccountStoreTest, UsageAddsUpPerDayAndCounter) {
  store.addUsage("2026-01-01", {{"session_p2p", 2}, {"session_failed", 1}});
  store.addUsage("2026-01-01", {{"session_p2p", 3}});
  store.addUsage("2026-01-02", {{"session_p2p", 7}});
  EXPECT_EQ(store.usageTotal("2026-01-01", "session_p2p"), 5);
  EXPECT_EQ(store.usageTotal("2026-01-01", "session_failed"), 1);
  EXPECT_EQ(store.usageTotal("2026-01-02", "session_p2p"), 7);
  EXPECT_EQ(store.usageTotal("2026-01-03", "session_p2p"), 0);
}

}  // namespace
}  // namespace vx::server
