// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour every AccountStore must have, whatever the database: unique
// e-mails, the one-time exchange of refresh tokens and the ending of token
// families, per-account isolation of contacts and records, device links and
// trust, the two-factor step, cascading deletion and usage totals. A test
// file instantiates it with a Backend that owns a fresh, empty store:
//   struct Backend { AccountStore& store(); };
#pragma once

#include <gtest/gtest.h>

#include "server/accounts/account_store.h"

namespace vx::test {

using server::AccountRecord;
using server::AccountStore;

// The fixture is built anew for each test and each backend type, so no test sees another's rows.
// Tests reach its members through this->, because the base class depends on the template
// parameter.
template <class Backend>
class AccountStoreContract : public ::testing::Test {
 protected:
  // Stores the account and returns the record as it was sent, not as read back. A failed insert is
  // reported, but the test goes on.
  AccountRecord account(const std::string& id, const std::string& email) {
    AccountRecord a;
    a.id = id;
    a.email = email;
    a.passwordHash = "$argon2id$stub";
    a.createdAtMillis = 1;
    EXPECT_TRUE(store.createAccount(a));
    return a;
  }
  // Only builds the value and stores nothing. Equal arguments give equal contacts, which lets a
  // test compare a stored one with a fresh one.
  Contact contact(const std::string& id, const std::string& vxId, const std::string& name) {
    Contact c;
    c.id = id;
    c.vxId = vxId;
    c.name = name;
    c.tags = {"a", "b"};
    c.platform = "linux";
    return c;
  }

  // Must stay ahead of the reference below: members are initialised in the order of declaration,
  // and the reference is taken from the backend.
  Backend backend;
  AccountStore& store = backend.store();
};

// Declares the suite without types. Its tests run only where a test file instantiates it with a
// backend.
TYPED_TEST_SUITE_P(AccountStoreContract);

TYPED_TEST_P(AccountStoreContract, EmailsAreUniqueAndAccountsReadBackWhole) {
  AccountRecord a = this->account("acc-1", "ann@example.org");
  // The copy differs in its id alone, so only the e-mail can be the cause of the refusal.
  AccountRecord dup = a;
  dup.id = "acc-2";
  EXPECT_FALSE(this->store.createAccount(dup));
  auto read = this->store.findAccountByEmail("ann@example.org");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, "acc-1");
  EXPECT_EQ(read->passwordHash, a.passwordHash);
  // The helper sets no locale, so this is the default.
  EXPECT_EQ(read->locale, "fr");
  EXPECT_FALSE(read->totpEnabled);
  // The refused insert must leave nothing behind under the new id.
  EXPECT_FALSE(this->store.findAccount("acc-2"));
}

TYPED_TEST_P(AccountStoreContract, RefreshTokenIsUsedOnceAndRevokingAFamilyLeavesOthers) {
  this->account("acc-1", "ann@example.org");
  // Two families with one refresh and one access token each, all with the same expiry of 1000,
  // which the last step uses.
  this->store.addRefreshToken({"r1", "acc-1", "fam-1", 1000, false});
  this->store.addAccessToken({"a1", "acc-1", "fam-1", 1000, false});
  this->store.addRefreshToken({"r2", "acc-1", "fam-2", 1000, false});
  this->store.addAccessToken({"a2", "acc-1", "fam-2", 1000, false});
  // The first exchange succeeds and the second fails. The token stays readable and marked as used,
  // so a repeated token can be told from an unknown one.
  EXPECT_TRUE(this->store.useRefreshToken("r1"));
  EXPECT_FALSE(this->store.useRefreshToken("r1"));
  EXPECT_TRUE(this->store.findRefreshToken("r1")->used);
  // Takes both kinds of token of the family, even the refresh token already used, and leaves the
  // second family alone.
  this->store.revokeFamily("fam-1");
  EXPECT_FALSE(this->store.findRefreshToken("r1"));
  EXPECT_FALSE(this->store.findAccessToken("a1"));
  EXPECT_TRUE(this->store.findAccessToken("a2"));
  this->store.addAccessToken({"a3", "acc-1", "fam-3", 1000, false});
  // The family named is the one that is kept; fam-2 loses both of its tokens.
  this->store.revokeOtherFamilies("acc-1", "fam-3");
  EXPECT_FALSE(this->store.findAccessToken("a2"));
  EXPECT_FALSE(this->store.findRefreshToken("r2"));
  EXPECT_TRUE(this->store.findAccessToken("a3"));
  // A token whose expiry equals the given time already counts as expired: 1000 against 1000 is
  // deleted.
  this->store.deleteExpiredTokens(1000);
  EXPECT_FALSE(this->store.findAccessToken("a3"));
}

TYPED_TEST_P(AccountStoreContract, TotpStepOnlyMovesForward) {
  this->account("acc-1", "ann@example.org");
  // A pending secret does not switch the codes on; that takes the separate call below.
  this->store.setPendingTotp("acc-1", "SECRET");
  EXPECT_FALSE(this->store.findAccount("acc-1")->totpEnabled);
  // The step given here counts as used. After 100, both 100 and 99 are refused and 101 is
  // accepted, so one code cannot serve twice.
  this->store.enableTotp("acc-1", 100);
  EXPECT_TRUE(this->store.findAccount("acc-1")->totpEnabled);
  EXPECT_FALSE(this->store.advanceTotpStep("acc-1", 100));
  EXPECT_FALSE(this->store.advanceTotpStep("acc-1", 99));
  EXPECT_TRUE(this->store.advanceTotpStep("acc-1", 101));
  this->store.setPendingTotp("acc-1", "OTHER");  // ignored while codes are on
  EXPECT_EQ(this->store.findAccount("acc-1")->totpSecret, "SECRET");
  // Switching off clears the secret and the step as well: 1 is accepted afterwards although 101
  // had been reached.
  this->store.disableTotp("acc-1");
  EXPECT_EQ(this->store.findAccount("acc-1")->totpSecret, "");
  EXPECT_TRUE(this->store.advanceTotpStep("acc-1", 1));
}

TYPED_TEST_P(AccountStoreContract, ContactsAndRecordsBelongToOneAccount) {
  this->account("acc-1", "ann@example.org");
  this->account("acc-2", "bob@example.org");
  this->store.createContact("acc-1", this->contact("c1", "123456782", "North office"));
  EXPECT_EQ(this->store.contacts("acc-1").size(), 1u);
  EXPECT_TRUE(this->store.contacts("acc-2").empty());
  EXPECT_FALSE(this->store.findContact("acc-2", "c1"));
  EXPECT_FALSE(this->store.updateContact("acc-2", this->contact("c1", "123456782", "stolen")));
  EXPECT_FALSE(this->store.deleteContact("acc-2", "c1"));
  EXPECT_EQ(this->store.findContact("acc-1", "c1"), this->contact("c1", "123456782", "North office"));

  SessionRecord older;
  older.id = "s1";
  older.remoteVxId = "123456782";
  older.startedAt = DateTime::fromMillis(1'000'000, true);
  SessionRecord newer = older;
  newer.id = "s2";
  newer.startedAt = DateTime::fromMillis(2'000'000, true);
  EXPECT_TRUE(this->store.addSession("acc-1", older));
  EXPECT_TRUE(this->store.addSession("acc-1", newer));
  EXPECT_FALSE(this->store.addSession("acc-1", older));
  EXPECT_TRUE(this->store.addSession("acc-2", older)) << "ids are per account";
  auto list = this->store.sessions("acc-1");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "s2");
  EXPECT_EQ(list[1].startedAt.micros(), older.startedAt.micros());

  // Pages, counts and the trim of the oldest records, per account too.
  this->store.createContact("acc-1", this->contact("c2", "123456782", "South office"));
  EXPECT_EQ(this->store.contactCount("acc-1"), 2u);
  EXPECT_EQ(this->store.contactCount("acc-2"), 0u);
  EXPECT_EQ(this->store.contactDeviceIds("acc-1"), (std::vector<std::string>{"123456782", "123456782"}));
  EXPECT_TRUE(this->store.contactDeviceIds("acc-2").empty());
  ASSERT_EQ(this->store.contactPage("acc-1", 1, 5).size(), 1u);
  EXPECT_EQ(this->store.contactPage("acc-1", 1, 5)[0].id, "c2");
  EXPECT_EQ(this->store.contactPage("acc-1", 0, 1).size(), 1u);
  ASSERT_EQ(this->store.sessionPage("acc-1", 0, 1).size(), 1u);
  EXPECT_EQ(this->store.sessionPage("acc-1", 0, 1)[0].id, "s2");
  EXPECT_EQ(this->store.sessionPage("acc-1", 1, 1)[0].id, "s1");
  this->store.trimSessions("acc-1", 1);
  ASSERT_EQ(this->store.sessions("acc-1").size(), 1u);
  EXPECT_EQ(this->store.sessions("acc-1")[0].id, "s2") << "the oldest goes";
  EXPECT_EQ(this->store.sessions("acc-2").size(), 1u);
}

TYPED_TEST_P(AccountStoreContract, DeviceMovingToAnotherAccountLosesItsTrust) {
  this->account("acc-1", "ann@example.org");
  this->account("acc-2", "bob@example.org");
  this->store.linkDevice({"123456782", "acc-1", "fp", false, 5});
  this->store.setDeviceTrusted("123456782", true);
  // Linking again to the same account passes false and 9, yet the trust and the first link time of
  // 5 must both stay.
  this->store.linkDevice({"123456782", "acc-1", "", false, 9});
  EXPECT_TRUE(this->store.findDeviceLink("123456782")->trusted) << "linking again keeps the mark";
  EXPECT_EQ(this->store.findDeviceLink("123456782")->linkedAtMillis, 5);
  // A change of owner resets the trust and takes the device off the former account's list.
  this->store.linkDevice({"123456782", "acc-2", "", false, 10});
  auto link = this->store.findDeviceLink("123456782");
  EXPECT_EQ(link->accountId, "acc-2");
  EXPECT_FALSE(link->trusted);
  EXPECT_TRUE(this->store.deviceLinks("acc-1").empty());
  // The result tells whether there was a link to remove, hence true and then false.
  EXPECT_TRUE(this->store.unlinkDevice("123456782"));
  EXPECT_FALSE(this->store.unlinkDevice("123456782"));
}

TYPED_TEST_P(AccountStoreContract, DeletingAnAccountRemovesAllItOwnsAndNamesItsDevices) {
  this->account("acc-1", "ann@example.org");
  this->store.addAccessToken({"a1", "acc-1", "fam-1", 1000, false});
  this->store.createContact("acc-1", this->contact("c1", "123456782", "x"));
  this->store.putAccessLists("acc-1", {{"123456782"}, {}});
  this->store.linkDevice({"123456782", "acc-1", "", false, 1});
  // The deletion returns the ids of the devices that were linked, which could not be looked up
  // afterwards.
  EXPECT_EQ(this->store.deleteAccount("acc-1"), std::vector<std::string>{"123456782"});
  EXPECT_FALSE(this->store.findAccount("acc-1"));
  EXPECT_FALSE(this->store.findAccessToken("a1"));
  EXPECT_FALSE(this->store.findContact("acc-1", "c1"));
  EXPECT_FALSE(this->store.findDeviceLink("123456782"));
  // Asking for the lists of a deleted account gives empty ones, not an error.
  EXPECT_TRUE(this->store.accessLists("acc-1").allow.empty());
}

TYPED_TEST_P(AccountStoreContract, UsageAddsUpPerDayAndCounter) {
  this->store.addUsage("2026-01-01", {{"session_p2p", 2}, {"session_failed", 1}});
  // Adds to the counter of that day, 2 + 3 = 5, and leaves the counter it does not name at 1. A
  // day without entries reads as 0.
  this->store.addUsage("2026-01-01", {{"session_p2p", 3}});
  this->store.addUsage("2026-01-02", {{"session_p2p", 7}});
  EXPECT_EQ(this->store.usageTotal("2026-01-01", "session_p2p"), 5);
  EXPECT_EQ(this->store.usageTotal("2026-01-01", "session_failed"), 1);
  EXPECT_EQ(this->store.usageTotal("2026-01-02", "session_p2p"), 7);
  EXPECT_EQ(this->store.usageTotal("2026-01-03", "session_p2p"), 0);
}

// GoogleTest needs each test named here and reports an error for one that is defined above but not
// listed.
REGISTER_TYPED_TEST_SUITE_P(AccountStoreContract, EmailsAreUniqueAndAccountsReadBackWhole,
                            RefreshTokenIsUsedOnceAndRevokingAFamilyLeavesOthers, TotpStepOnlyMovesForward,
                            ContactsAndRecordsBelongToOneAccount, DeviceMovingToAnotherAccountLosesItsTrust,
                            DeletingAnAccountRemovesAllItOwnsAndNamesItsDevices, UsageAddsUpPerDayAndCounter);

}  // namespace vx::test
