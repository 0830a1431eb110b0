// SPDX-License-Identifier: GPL-3.0-or-later
// The app's ApiClient against the real vexel-server: registration and
// sign-in with and without two-factor codes, the shared token renewal on
// 401, a refresh token used twice, password change ending other sessions,
// contacts and session records, and the telemetry upload.
#include <ctime>

#include "app/services/account/telemetry.h"
#include "base/date_time.h"
#include "server/accounts/sqlite_account_store.h"
#include "server/accounts/totp.h"
#include "tests/integration/account/account_fixture.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Shifts the wall clock by whole 30-second steps before asking for the code, so a stepOffset of 1
// at second 1,000,000 gives the code valid at 1,000,030.
std::string codeAt(const std::string& secret, int stepOffset = 0) {
  return server::Totp::codeAt(secret, static_cast<std::int64_t>(std::time(nullptr)) + stepOffset * 30);
}

TEST_F(AccountServerTest, RegisterSignInAndReadTheAccount) {
  startServer();
  AppClient ann = client();
  // The leading space and the capitals are deliberate: the account must come back under the
  // trimmed, lower-case address, and the sign-in further down spells it in yet another way.
  AuthResult reg = await(ann.api->registerAccount(" Ann@Example.org", "correct horse", "en", "fp-1"));
  ASSERT_TRUE(reg.user);
  EXPECT_EQ(reg.user->email, "ann@example.org");
  EXPECT_FALSE(reg.needTotp);
  EXPECT_TRUE(ann.tokens->access() && ann.tokens->refresh());
  EXPECT_EQ(await(ann.api->me()).email, "ann@example.org");

  // Each failed attempt runs on a throwaway client with an empty token store of its own, so it
  // cannot disturb the tokens of the first client. The temporary lives until failure() has awaited
  // the task.
  ApiException taken = failure(client().api->registerAccount("ann@example.org", "other pass", "en", ""));
  EXPECT_EQ(taken.status(), 409);
  EXPECT_EQ(taken.code(), "email_taken");
  ApiException wrong = failure(client().api->login("ann@example.org", "wrong horse"));
  EXPECT_EQ(wrong.status(), 401);
  EXPECT_EQ(wrong.code(), "invalid_credentials");

  AppClient again = client();
  AuthResult login = await(again.api->login("ANN@example.org", "correct horse"));
  ASSERT_TRUE(login.user);
  EXPECT_EQ(login.user->id, reg.user->id);
  // Counts the server's captured output lines holding the password, after both a registration and
  // a sign-in have sent it.
  EXPECT_EQ(logLines("correct horse"), 0u) << "no password in the server's output";
}

TEST_F(AccountServerTest, SignInWithTwoFactorCodesComputedFromTheSecret) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  auto setup = await(ann.api->totpSetup());
  const std::string secret = setup["secret"];
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_EQ(setup["otpauth_url"], "otpauth://totp/Vexel:ann@example.org?secret=" + secret + "&issuer=Vexel");
  EXPECT_EQ(failure(ann.api->totpConfirm("000000")).code(), "invalid_totp");
  await(ann.api->totpConfirm(codeAt(secret)));
  EXPECT_TRUE(await(ann.api->me()).totpEnabled);

  AppClient phone = client();
  AuthResult ask = await(phone.api->login("ann@example.org", "correct horse"));
  EXPECT_TRUE(ask.needTotp);
  EXPECT_FALSE(ask.user);
  EXPECT_FALSE(phone.tokens->access()) << "nothing stored while a code is missing";
  // At sign-in a wrong code is answered like a missing one, with needTotp in the result, whereas
  // totpConfirm raises invalid_totp.
  EXPECT_TRUE(await(phone.api->login("ann@example.org", "correct horse", "000000")).needTotp);
  // The next step's code: the confirming one is spent.
  const std::string code = codeAt(secret, 1);
  AuthResult ok = await(phone.api->login("ann@example.org", "correct horse", code));
  ASSERT_TRUE(ok.user);
  EXPECT_TRUE(ok.user->totpEnabled);
  // The very string accepted just above, from a fresh client: it is refused because it was spent,
  // not because it was wrong.
  EXPECT_TRUE(await(client().api->login("ann@example.org", "correct horse", code)).needTotp)
      << "a code is accepted once";
}

TEST_F(AccountServerTest, TwoRequestsHittingAnExpiredTokenShareOneRefresh) {
  // Long enough that the renewed token cannot expire again before the two
  // requests are answered, even on a loaded machine.
  startServer({"--access-token-ttl=4"});
  AppClient ann = signedUp("ann@example.org");
  // Both snapshots must be taken before the wait, since the renewal replaces the token and adds a
  // save.
  const auto oldAccess = ann.tokens->access();
  const std::size_t savesBefore = ann.tokens->saves().size();
  runLoopFor(4200ms);  // the access token is now expired
  // Both tasks are created before either is awaited. Awaiting contacts() right here would finish
  // the renewal first, and sessions() would then go out with the new token and share nothing.
  auto contacts = ann.api->contacts();
  auto sessions = ann.api->sessions();
  EXPECT_TRUE(await(contacts).empty());
  EXPECT_TRUE(await(sessions).empty());
  EXPECT_EQ(logLines("tokens refreshed:"), 1u);
  // Two separate renewals would present the same refresh token twice, which the server logs as
  // reuse; zero such lines shows the second request waited for the first one's result.
  EXPECT_EQ(logLines("refresh token reused"), 0u);
  EXPECT_EQ(ann.tokens->saves().size(), savesBefore + 1) << "one renewal stored one new pair";
  EXPECT_NE(ann.tokens->access(), oldAccess);
}

TEST_F(AccountServerTest, ARefreshTokenUsedTwiceIsRefusedAndEndsTheSession) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  // Copied before the renewal, which puts a new refresh token in the store.
  const auto stolen = ann.tokens->refresh();
  EXPECT_TRUE(await(ann.api->refreshSession()));
  EXPECT_NE(ann.tokens->refresh(), stolen);

  // Holds the spent refresh token and no access token, so its only way in is the renewal.
  AppClient thief = client(std::nullopt, stolen);
  EXPECT_FALSE(await(thief.api->refreshSession()));
  // A refused renewal also empties the client's token store.
  EXPECT_FALSE(thief.tokens->refresh());
  EXPECT_EQ(logLines("refresh token reused"), 1u);
  // The reuse ended the family: the rightful holder must sign in again.
  ApiException ended = failure(ann.api->me());
  EXPECT_EQ(ended.status(), 401);
  EXPECT_FALSE(ann.tokens->access());
}

TEST_F(AccountServerTest, SigningOutEndsTheSessionOnTheServiceSoACopiedTokenIsDead) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  AppClient phone = client();
  ASSERT_TRUE(await(phone.api->login("ann@example.org", "correct horse")).user);
  // What a thief copied from this device before the user signed out.
  const auto stolenAccess = ann.tokens->access();
  // Both tokens are copied before logout() because it clears the store they are read from.
  const auto stolenRefresh = ann.tokens->refresh();
  ASSERT_TRUE(stolenAccess && stolenRefresh);

  await(ann.api->logout());
  EXPECT_FALSE(ann.tokens->access());
  EXPECT_FALSE(ann.tokens->refresh());
  EXPECT_EQ(logLines("signed out: account"), 1u);

  AppClient thief = client(stolenAccess, stolenRefresh);
  EXPECT_EQ(failure(thief.api->me()).status(), 401);
  EXPECT_FALSE(await(thief.api->refreshSession()));
  // The client above may have lost its tokens when me() failed, so its refusal alone proves
  // little. This one presents the copied refresh token as its first request.
  AppClient thiefRefresh = client(std::nullopt, stolenRefresh);
  EXPECT_FALSE(await(thiefRefresh.api->refreshSession()));
  // The account's other session goes on.
  EXPECT_EQ(await(phone.api->me()).email, "ann@example.org");
}

TEST_F(AccountServerTest, PasswordChangeCanEndTheOtherSessions) {
  startServer();
  AppClient laptop = signedUp("ann@example.org");
  AppClient phone = client();
  ASSERT_TRUE(await(phone.api->login("ann@example.org", "correct horse")).user);
  AppClient tablet = client();
  ASSERT_TRUE(await(tablet.api->login("ann@example.org", "correct horse")).user);

  // A wrong current password changes nothing: the next call still succeeds with the old one.
  EXPECT_EQ(failure(laptop.api->changePassword("wrong horse", "battery staple", true)).code(), "invalid_credentials");
  await(laptop.api->changePassword("correct horse", "battery staple", false));
  EXPECT_EQ(await(phone.api->me()).email, "ann@example.org") << "kept without revoke_others";
  // The current password is now the one set two lines up; the chain runs "correct horse", "battery
  // staple", "staple battery".
  await(laptop.api->changePassword("battery staple", "staple battery", true));
  // The session that asked for the change is spared when the others end.
  EXPECT_EQ(await(laptop.api->me()).email, "ann@example.org");
  for (AppClient* other : {&phone, &tablet}) {
    EXPECT_EQ(failure(other->api->me()).status(), 401);
    // me() tries a renewal after its 401, and the store is emptied only once that is refused as
    // well.
    EXPECT_FALSE(other->tokens->refresh()) << "the renewal failed too";
  }
  EXPECT_EQ(failure(client().api->login("ann@example.org", "correct horse")).status(), 401);
  EXPECT_TRUE(await(client().api->login("ann@example.org", "staple battery")).user);
}

TEST_F(AccountServerTest, ContactsAndSessionRecordsRoundTrip) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  AppClient bob = signedUp("bob@example.org");
  Contact c;
  c.vxId = "123456782";
  c.name = "North office";
  c.tags = {"hq", "floor 2"};
  c.platform = "linux";
  Contact created = await(ann.api->createContact(c));
  EXPECT_FALSE(created.id.empty());
  EXPECT_EQ(created.name, "North office");
  EXPECT_EQ(created.tags, c.tags);
  // copyWith edits a copy and leaves created as it was, so renamed keeps the id the service
  // assigned and the update finds the same contact.
  Contact renamed = created.copyWith([](Contact& x) {
    x.name = "Front desk";
    x.trusted = true;
  });
  Contact updated = await(ann.api->updateContact(renamed));
  EXPECT_EQ(updated, renamed);
  EXPECT_EQ(await(ann.api->contacts()), std::vector<Contact>{renamed});
  EXPECT_TRUE(await(bob.api->contacts()).empty());
  // Another account's contact is answered as not found rather than forbidden.
  EXPECT_EQ(failure(bob.api->updateContact(renamed)).status(), 404);
  await(ann.api->deleteContact(created.id));
  EXPECT_TRUE(await(ann.api->contacts()).empty());

  SessionRecord r;
  // The client chooses a record's id, unlike a contact's, which comes back from the service.
  r.id = "6f1d7c3e-0f4e-4d5e-9a43-2b1a4f0c9e11";
  r.remoteVxId = "123456782";
  r.remoteName = "North office";
  r.direction = SessionDirection::incoming;
  r.startedAt = DateTime::fromMillis(1'767'225'600'000);
  r.durationS = 42;
  r.transport = Transport::relay;
  await(ann.api->reportSession(r));
  // Sent twice on purpose: the repeated id must leave one record, so a report can be repeated
  // without counting double.
  await(ann.api->reportSession(r));
  auto records = await(ann.api->sessions());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, r.id);
  // Compares the instants as plain microsecond counts.
  EXPECT_EQ(records[0].startedAt.micros(), r.startedAt.micros());
  EXPECT_EQ(records[0].direction, SessionDirection::incoming);
  EXPECT_EQ(records[0].transport, Transport::relay);
  EXPECT_EQ(records[0].durationS, 42);
  EXPECT_TRUE(await(bob.api->sessions()).empty());
  // Nothing is read back here; a failed request would raise from await and fail the test.
  await(ann.api->putBlocklist({"123456782"}, {}));
}

TEST_F(AccountServerTest, TelemetryFlushAddsToTheDailyTotals) {
  startServer();
  Telemetry telemetry(std::make_shared<SoupHttpTransport>(), apiUrl());
  telemetry.count("session_requested");
  telemetry.count("session_requested");
  telemetry.count("incoming_bad_password");
  await(telemetry.flush());
  // One more count after a flush tells adding from other behavior: 2 + 1 gives 3, while
  // overwriting the total would leave 1 and sending the old counts again would give 5.
  telemetry.count("session_requested");
  await(telemetry.flush());
  EXPECT_TRUE(telemetry.counters().empty());

  // Totals are kept per day; the first ten characters of the ISO form are the YYYY-MM-DD key.
  const std::string day =
      DateTime::fromMillis(static_cast<std::int64_t>(std::time(nullptr)) * 1000, true).toIso8601().substr(0, 10);
  // Reads the totals straight from the server's database file while the server still runs, so they
  // must be stored by the time flush() completes.
  server::SqliteDb db(dbPath());
  server::SqliteAccountStore store(db);
  EXPECT_EQ(store.usageTotal(day, "session_requested"), 3);
  EXPECT_EQ(store.usageTotal(day, "incoming_bad_password"), 1);
}

}  // namespace
}  // namespace vx::test
