// SPDX-License-Identifier: GPL-3.0-or-later
// The account service's sign-in side through the real router: registration,
// e-mail normalisation, password storage, two-factor sign-in, token
// rotation and reuse, sign-out, expiry, password change and failure limits.
#include "base/scheduler.h"
#include "server/accounts/totp.h"
#include "tests/unit/server/account_service_fixture.h"

namespace vx::server::test {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Sends account requests through the router and checks the answers together with the rows they
// leave in the database. Time is virtual: sched->advance moves it, and with it token expiry,
// failure windows and the two-factor step that codeNow() works from. Most tests register an
// account, take the tokens from the answer and pass them to later calls, so the order of calls
// within a test matters. The derived fixture and the one beside it change only the number of
// password jobs allowed, for tests that start several sign-ins before waiting for any.
class AccountAuthTest : public AccountServiceFixture {
 protected:
  // The limits are a parameter so that a derived fixture can pass its own before the service is
  // built.
  explicit AccountAuthTest(AccountLimits limits = defaultLimits()) : AccountServiceFixture(limits) {}
  // Codes change every 30 seconds, so an offset of one step adds 30 to the time. At second 100,
  // step 3, an offset of 1 asks for second 130, which lies in step 4.
  std::string codeNow(const std::string& secret, int stepOffset = 0) {
    return Totp::codeAt(secret, nowWallMillis() / 1000 + stepOffset * 30);
  }
  // Turns two-factor on; returns the secret.
  std::string enableTotp(const std::string& token) {
    Answer setup = call("POST", "/v1/auth/totp/setup", Json::object(), token);
    // A non-fatal check, because gtest's ASSERT macros can only be used in functions that return
    // void.
    EXPECT_EQ(setup.status, 200) << setup.raw.body;
    const std::string secret = setup.body["secret"];
    // Setup only hands out the secret; this confirmation turns two-factor on. It also spends the
    // code of the current step, so callers must advance the clock by 30 seconds or use the next
    // step's code before they need one again.
    Answer confirm = call("POST", "/v1/auth/totp/confirm", Json{{"code", codeNow(secret)}}, token);
    EXPECT_EQ(confirm.status, 200) << confirm.raw.body;
    EXPECT_EQ(confirm.body["totp_enabled"], true);
    return secret;
  }
  Answer login(const std::string& email, const std::string& password, const std::optional<std::string>& totp = {}) {
    Json body{{"email", email}, {"password", password}};
    // The field is left out altogether when no code is given, so a sign-in without a code is
    // tested as such and not as one with an empty code.
    if (totp) body["totp"] = *totp;
    return call("POST", "/v1/auth/login", body);
  }
};

TEST_F(AccountAuthTest, RegistrationNormalisesTheEmailAndStoresOnlyAnArgon2idHash) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* loginAs;
  };
  // The second row shows that letters outside ASCII are lowered too. Its literals are split
  // because a hex escape takes in every hex digit that follows: "\xb8" directly before "de" would
  // be read as one longer escape.
  const Case cases[] = {
      {"  Ann@Example.ORG \t", "ann@example.org", "ANN@example.org"},
      {"\xc3\x9cnic\xc3\xb8"
       "de@Ex\xc3\xa4mple.org",
       "\xc3\xbcnic\xc3\xb8"
       "de@ex\xc3\xa4mple.org",
       "\xc3\x9cNIC\xc3\x98"
       "DE@EX\xc3\x84MPLE.ORG"},
  };
  for (const auto& c : cases) {
    Json answer = registerAccount(c.typed, "pässwörd-1");
    EXPECT_EQ(answer["user"]["email"], c.stored);
    EXPECT_EQ(answer["user"]["locale"], "en");
    EXPECT_EQ(answer["user"]["totp_enabled"], false);
    EXPECT_FALSE(answer["access_token"].get<std::string>().empty());
    EXPECT_NE(answer["access_token"], answer["refresh_token"]);
    auto record = accounts.findAccountByEmail(c.stored);
    ASSERT_TRUE(record) << c.stored;
    // rfind limited to position 0 is a prefix test, so the stored value must begin with the
    // algorithm's tag.
    EXPECT_EQ(record->passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(record->passwordHash.find("pässwörd-1"), std::string::npos);
    EXPECT_EQ(login(c.loginAs, "pässwörd-1").status, 200) << c.loginAs;
  }
  // Tokens are stored as hashes only.
  auto stmt = db.prepare("SELECT COUNT(*) FROM access_tokens WHERE token_hash = ?1");
  auto q = stmt->use();
  const std::string token = registerAccount("carl@example.org")["access_token"];
  // Looks for the token exactly as the client received it; one matching row would mean it was
  // stored in plain form.
  q.bind(1, token);
  q.step();
  EXPECT_EQ(q.integer(0), 0);
}

TEST_F(AccountAuthTest, RegistrationRefusals) {
  registerAccount("ann@example.org");
  struct Case {
    Json body;
    int status;
    const char* code;
  };
  // The first row differs from the registered address in case and a trailing space, and still
  // collides with it. The next two are one character short of the eight that pass. The rest break
  // the address: no @, two of them, a space, and nothing before the @.
  const Case cases[] = {
      {{{"email", "ANN@example.org "}, {"password", "12345678"}}, 409, "email_taken"},
      {{{"email", "bob@example.org"}, {"password", "1234567"}}, 400, "weak_password"},
      {{{"email", "bob@example.org"}, {"password", "ééééééé"}}, 400, "weak_password"},  // 7 characters, 14 bytes
      {{{"email", "bob.example.org"}, {"password", "12345678"}}, 400, "invalid_email"},
      {{{"email", "bob@@example.org"}, {"password", "12345678"}}, 400, "invalid_email"},
      {{{"email", "bob smith@example.org"}, {"password", "12345678"}}, 400, "invalid_email"},
      {{{"email", "@example.org"}, {"password", "12345678"}}, 400, "invalid_email"},
  };
  for (const auto& c : cases) {
    Answer a = call("POST", "/v1/auth/register", c.body);
    EXPECT_EQ(a.status, c.status) << c.body.dump();
    EXPECT_EQ(a.code(), c.code) << c.body.dump();
  }
  // Only the account registered at the start may exist; a refused request must not leave a row
  // behind.
  EXPECT_EQ(rowCount("accounts"), 1u);
}

TEST_F(AccountAuthTest, LoginWithTwoFactorAsksForACodeAndAcceptsEachCodeOnce) {
  const std::string token = registerAccount("ann@example.org")["access_token"];
  const std::string secret = enableTotp(token);
  sched->advance(seconds(30));  // the confirming code's step is spent

  // The right password without a code is answered with need_totp and nothing else, so the client
  // can ask for the code without treating the sign-in as failed.
  EXPECT_EQ(login("ann@example.org", "correct horse").body, (Json{{"need_totp", true}}));
  // A wrong code gets the same prompt with status 200, so the missing access token is what shows
  // that nobody was signed in.
  Answer wrong = login("ann@example.org", "correct horse", "000000");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.body["need_totp"], true);
  EXPECT_FALSE(wrong.body.contains("access_token"));
  EXPECT_EQ(login("ann@example.org", "wrong horse", codeNow(secret)).code(), "invalid_credentials")
      << "a code does not stand in for the password";

  // Kept in a variable because the same code is sent a second time below.
  const std::string code = codeNow(secret);
  Answer ok = login("ann@example.org", "correct horse", code);
  ASSERT_EQ(ok.status, 200) << ok.raw.body;
  EXPECT_EQ(ok.body["user"]["totp_enabled"], true);
  EXPECT_TRUE(ok.body.contains("refresh_token"));
  EXPECT_EQ(login("ann@example.org", "correct horse", code).body["need_totp"], true) << "a code works once";
  // The last used step is remembered. Once step n has signed in, n and n-1 are refused, while n+1
  // is still accepted by the last check although the clock has not moved.
  EXPECT_EQ(login("ann@example.org", "correct horse", codeNow(secret, -1)).body["need_totp"], true)
      << "an older step than the last one used is refused";
  EXPECT_EQ(login("ann@example.org", "correct horse", codeNow(secret, 1)).status, 200) << "one step of drift";
}

TEST_F(AccountAuthTest, TwoFactorSetupNeedsTheRightCodeAndOffNeedsACode) {
  const std::string token = registerAccount("ann@example.org")["access_token"];
  Answer setup = call("POST", "/v1/auth/totp/setup", Json::object(), token);
  const std::string secret = setup.body["secret"];
  EXPECT_EQ(setup.body["otpauth_url"], "otpauth://totp/Vexel:ann@example.org?secret=" + secret + "&issuer=Vexel");
  EXPECT_EQ(call("POST", "/v1/auth/totp/confirm", Json{{"code", "123"}}, token).code(), "invalid_totp");
  // Neither setup nor a failed confirmation may switch two-factor on, or the owner could be locked
  // out with a secret never entered in an app.
  EXPECT_FALSE(accounts.findAccount(accounts.findAccountByEmail("ann@example.org")->id)->totpEnabled);
  // Two steps ahead lies outside the tolerance of one step, even though the code belongs to the
  // right secret.
  EXPECT_EQ(call("POST", "/v1/auth/totp/confirm", Json{{"code", codeNow(secret, 2)}}, token).code(), "invalid_totp");
  ASSERT_EQ(call("POST", "/v1/auth/totp/confirm", Json{{"code", codeNow(secret)}}, token).status, 200);
  // Once two-factor is on, a second setup is refused, so an access token alone cannot swap the
  // secret.
  EXPECT_EQ(call("POST", "/v1/auth/totp/setup", Json::object(), token).code(), "totp_enabled");
  EXPECT_EQ(call("POST", "/v1/auth/totp/disable", Json{{"code", codeNow(secret)}}, token).code(), "invalid_totp")
      << "the confirming code is spent";
  sched->advance(seconds(30));
  // The clock has moved on one step, so this code is fresh. Afterwards the password alone signs in
  // again.
  Answer off = call("POST", "/v1/auth/totp/disable", Json{{"code", codeNow(secret)}}, token);
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(off.body["totp_enabled"], false);
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200);
}

TEST_F(AccountAuthTest, RefreshRotatesTokensAndAReusedTokenEndsTheSession) {
  Json first = registerAccount("ann@example.org");
  // Refreshing replaces both tokens; the first refresh token counts as used from here on.
  Answer r1 = call("POST", "/v1/auth/refresh", Json{{"refresh_token", first["refresh_token"]}});
  ASSERT_EQ(r1.status, 200) << r1.raw.body;
  EXPECT_NE(r1.body["refresh_token"], first["refresh_token"]);
  EXPECT_NE(r1.body["access_token"], first["access_token"]);
  EXPECT_EQ(call("GET", "/v1/me", nullptr, r1.body["access_token"]).status, 200);

  // A used refresh token turning up again means that two parties hold it. The service cannot tell
  // which is the rightful one, so it ends the session for both.
  Answer replay = call("POST", "/v1/auth/refresh", Json{{"refresh_token", first["refresh_token"]}});
  EXPECT_EQ(replay.status, 401);
  EXPECT_EQ(replay.code(), "token_reused");
  EXPECT_EQ(call("GET", "/v1/me", nullptr, r1.body["access_token"]).code(), "invalid_token")
      << "the reuse ended the whole session";
  // The newest refresh token was never used, yet it ended with its session.
  EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", r1.body["refresh_token"]}}).code(),
            "invalid_token");
  // A token the service never issued gets the plain invalid_token answer, not token_reused.
  EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", "forged"}}).code(), "invalid_token");
}

TEST_F(AccountAuthTest, SigningOutEndsThatSessionOnlyByItsRefreshOrItsAccessToken) {
  Json first = registerAccount("ann@example.org");
  // Each sign-in opens a session of its own, so the account now has three that can be ended
  // separately.
  Json second = login("ann@example.org", "correct horse").body;
  Json third = login("ann@example.org", "correct horse").body;
  // By the refresh token: a copy taken before (the access token too) is dead.
  EXPECT_EQ(call("POST", "/v1/auth/logout", Json{{"refresh_token", first["refresh_token"]}}).status, 204);
  // A signed-out token is reported as invalid, not as reused, because it was never exchanged for a
  // new one.
  EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", first["refresh_token"]}}).code(), "invalid_token");
  EXPECT_EQ(call("GET", "/v1/me", nullptr, first["access_token"]).code(), "invalid_token");
  // By the access token alone.
  EXPECT_EQ(call("POST", "/v1/auth/logout", nullptr, second["access_token"]).status, 204);
  EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", second["refresh_token"]}}).code(), "invalid_token");
  // The other session stays; nothing to name, or a forged token, is refused.
  EXPECT_EQ(call("GET", "/v1/me", nullptr, third["access_token"]).status, 200);
  EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", third["refresh_token"]}}).status, 200);
  // Naming no session at all is unauthorized, while naming one that does not exist is an invalid
  // token.
  EXPECT_EQ(call("POST", "/v1/auth/logout", nullptr).code(), "unauthorized");
  EXPECT_EQ(call("POST", "/v1/auth/logout", Json{{"refresh_token", "forged"}}).code(), "invalid_token");
}

TEST_F(AccountAuthTest, AccessTokensExpireAndRefreshTokensOutliveThem) {
  Json first = registerAccount("ann@example.org");
  // Access tokens last 15 minutes with the end excluded: at 14:59 the token still works, and at
  // 15:00 it is refused.
  sched->advance(minutes(15) - seconds(1));
  EXPECT_EQ(call("GET", "/v1/me", nullptr, first["access_token"]).status, 200);
  sched->advance(seconds(1));
  Answer expired = call("GET", "/v1/me", nullptr, first["access_token"]);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.code(), "invalid_token");
  // The refresh token was issued together with the expired access token and still buys a new pair.
  Answer renewed = call("POST", "/v1/auth/refresh", Json{{"refresh_token", first["refresh_token"]}});
  ASSERT_EQ(renewed.status, 200);
  EXPECT_EQ(call("GET", "/v1/me", nullptr, renewed.body["access_token"]).body["email"], "ann@example.org");
}

TEST_F(AccountAuthTest, PasswordChangeChecksTheCurrentOneAndCanEndOtherSessions) {
  Json a = registerAccount("ann@example.org");
  Json b = login("ann@example.org", "correct horse").body;
  Json c = login("ann@example.org", "correct horse").body;
  const std::string token = a["access_token"];
  Answer wrong = call("POST", "/v1/auth/password",
                      Json{{"current_password", "nope nope"}, {"new_password", "battery staple"}}, token);
  // The access token is valid here and only the password is wrong, so the answer is 403 and not
  // 401.
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.code(), "invalid_credentials");
  EXPECT_EQ(
      call("POST", "/v1/auth/password", Json{{"current_password", "correct horse"}, {"new_password", "short"}}, token)
          .code(),
      "weak_password");

  // With revoke_others false the password changes, but the session of b goes on.
  Answer keep = call(
      "POST", "/v1/auth/password",
      Json{{"current_password", "correct horse"}, {"new_password", "battery staple"}, {"revoke_others", false}}, token);
  EXPECT_EQ(keep.status, 204);
  EXPECT_EQ(call("GET", "/v1/me", nullptr, b["access_token"]).status, 200);
  // This change is sent with the token of c, so c is the caller and a and b are the others. The
  // current password is by now the one set in the step above.
  Answer revoke =
      call("POST", "/v1/auth/password",
           Json{{"current_password", "battery staple"}, {"new_password", "staple battery"}, {"revoke_others", true}},
           c["access_token"]);
  EXPECT_EQ(revoke.status, 204);
  EXPECT_EQ(call("GET", "/v1/me", nullptr, c["access_token"]).status, 200) << "the caller's session stays";
  for (const Json* other : {&a, &b}) {
    // Both tokens of each ended session are tried, since a surviving refresh token could bring the
    // session back.
    EXPECT_EQ(call("GET", "/v1/me", nullptr, (*other)["access_token"]).code(), "invalid_token");
    EXPECT_EQ(call("POST", "/v1/auth/refresh", Json{{"refresh_token", (*other)["refresh_token"]}}).code(),
              "invalid_token");
  }
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 401);
  EXPECT_EQ(login("ann@example.org", "staple battery").status, 200);
}

TEST_F(AccountAuthTest, PasswordChangeWithTwoFactorNeedsACode) {
  const std::string token = registerAccount("ann@example.org")["access_token"];
  const std::string secret = enableTotp(token);
  // Moves past the step that the confirmation used up, so that codeNow() yields a code not spent
  // yet.
  sched->advance(seconds(30));
  const Json change{{"current_password", "correct horse"}, {"new_password", "battery staple"}};
  // A missing code and a wrong one get different answers, so a client knows whether to ask for a
  // code or to report an error.
  EXPECT_EQ(call("POST", "/v1/auth/password", change, token).code(), "totp_required");
  Json withWrongCode = change;
  withWrongCode["totp"] = "000000";
  EXPECT_EQ(call("POST", "/v1/auth/password", withWrongCode, token).code(), "invalid_totp");
  Json withCode = change;
  withCode["totp"] = codeNow(secret);
  EXPECT_EQ(call("POST", "/v1/auth/password", withCode, token).status, 204);
}

TEST_F(AccountAuthTest, RepeatedFailuresAreRefusedWithRetryAfterUntilTheWindowPasses) {
  registerAccount("ann@example.org");
  // Each of the ten failures is still checked and answered 401. The eleventh attempt is refused
  // although its password is right.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(login("ann@example.org", "wrong horse").status, 401) << i;
  Answer blocked = login("ann@example.org", "correct horse");
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(blocked.code(), "rate_limited");
  EXPECT_GT(blocked.body["retry_after"].get<int>(), 0);
  // The wait is given in seconds and cannot be longer than the 15-minute window, which is 900.
  EXPECT_LE(blocked.body["retry_after"].get<int>(), 15 * 60);
  // Moving on by the full window is enough for the recorded failures to stop counting.
  sched->advance(minutes(15));
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200);
}

TEST_F(AccountAuthTest, UnknownEmailAndWrongPasswordAnswerAlike) {
  registerAccount("ann@example.org");
  Answer unknown = login("nobody@example.org", "correct horse");
  Answer wrong = login("ann@example.org", "wrong horse");
  EXPECT_EQ(unknown.status, 401);
  // The whole bodies are compared: any difference would tell a stranger which addresses have an
  // account.
  EXPECT_EQ(unknown.body, wrong.body);
}

TEST_F(AccountAuthTest, DeletingTheAccountEndsItsTokensAndUnlinksItsDevices) {
  Json a = registerAccount("ann@example.org");
  const std::string deviceToken = addDevice("123456782");
  ASSERT_EQ(call("POST", "/v1/devices", Json{{"device_token", deviceToken}}, a["access_token"]).status, 200);
  // Drops whatever linking the device reported, so that the later comparison sees only what the
  // deletion adds.
  changed.clear();
  // The access token alone does not delete the account: the password must
  // come with it.
  struct Refusal {
    Json body;
    int status;
    const char* code;
  };
  // No body, an empty object and a wrong password each fail at a different stage and get their own
  // answer.
  const Refusal refusals[] = {
      {nullptr, 400, "invalid_json"},
      {Json::object(), 400, "missing_field"},
      {Json{{"password", "wrong horse"}}, 403, "invalid_credentials"},
  };
  for (const auto& r : refusals) {
    Answer refused = call("DELETE", "/v1/me", r.body, a["access_token"]);
    EXPECT_EQ(refused.status, r.status) << r.body.dump();
    EXPECT_EQ(refused.code(), r.code) << r.body.dump();
  }
  // The refused requests must have changed nothing: the token still works and no device was
  // reported as changed.
  EXPECT_EQ(call("GET", "/v1/me", nullptr, a["access_token"]).status, 200);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(call("DELETE", "/v1/me", Json{{"password", "correct horse"}}, a["access_token"]).status, 204);
  // Deleting the account unlinks its device, and that device is reported exactly once.
  EXPECT_EQ(changed, std::vector<std::string>{"123456782"});
  EXPECT_EQ(call("GET", "/v1/me", nullptr, a["access_token"]).code(), "invalid_token");
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 401);
  EXPECT_EQ(rowCount("device_links"), 0u);
}

TEST_F(AccountAuthTest, DeletingAnAccountWithTwoFactorCodesNeedsACodeToo) {
  const std::string token = registerAccount("ann@example.org")["access_token"];
  const std::string secret = enableTotp(token);
  EXPECT_EQ(call("DELETE", "/v1/me", Json{{"password", "correct horse"}}, token).code(), "totp_required");
  EXPECT_EQ(call("DELETE", "/v1/me", Json{{"password", "correct horse"}, {"totp", "000000"}}, token).code(),
            "invalid_totp");
  EXPECT_EQ(call("GET", "/v1/me", nullptr, token).status, 200);
  // The clock was not advanced after enableTotp, so the current step is already spent. The next
  // step's code is unused and within the accepted drift.
  EXPECT_EQ(call("DELETE", "/v1/me", Json{{"password", "correct horse"}, {"totp", codeNow(secret, 1)}}, token).status,
            204);
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 401);
}

TEST_F(AccountAuthTest, OauthIsUnavailableWithoutAProvider) {
  for (const char* provider : {"google", "apple"}) {
    Answer a = call("POST", std::string("/v1/auth/oauth/") + provider, Json{{"id_token", "eyJhbGciOi.x.y"}});
    EXPECT_EQ(a.status, 501);
    EXPECT_EQ(a.code(), "oauth_unavailable");
  }
  // A refused provider sign-in must not create an account on the way.
  EXPECT_EQ(rowCount("accounts"), 0u);
}

// Password hashing runs on the worker pool: the main loop, which also
// carries every signaling connection, goes on while a sign-in is checked.
// Sign-ins sent side by side, each started before any password check ends.
std::vector<HttpResponse> signInsAtOnce(AccountServiceFixture& f, HttpRouter& router, const std::vector<Json>& bodies,
                                        VirtualScheduler& sched) {
  std::vector<Task<HttpResponse>> running;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    HttpRequest req;
    req.method = "POST";
    req.path = "/v1/auth/login";
    req.body = bodies[i].dump();
    req.remoteAddress = "198.51.100." + std::to_string(i + 1) + ":4000";
    running.push_back(router.dispatch(std::move(req)));
  }
  std::vector<HttpResponse> answers;
  // Waiting starts only after all requests have been dispatched. Awaiting each one in the loop
  // above would run them one after another. The answers keep the order of the bodies.
  for (auto& t : running) answers.push_back(vx::test::awaitPumped(sched, t));
  return answers;
}

// Enough hash slots that the bound on hashes in flight does not hide the count.
class AccountSideBySideTest : public AccountAuthTest {
 protected:
  AccountSideBySideTest() : AccountAuthTest(limits()) {}
  // Static because it is called for the base constructor's argument, when no part of the object
  // exists yet.
  static AccountLimits limits() {
    AccountLimits l = defaultLimits();
    // More slots than the 25 guesses sent at once, so none of them is answered busy.
    l.maxPasswordJobs = 32;
    return l;
  }
};

TEST_F(AccountSideBySideTest, SignInsSentSideBySideAreCountedBeforeTheirPasswordChecks) {
  registerAccount("ann@example.org");
  std::vector<Json> guesses(25, Json{{"email", "ann@example.org"}, {"password", "wrong horse"}});
  int refused = 0, limited = 0;
  for (const HttpResponse& a : signInsAtOnce(*this, *router, guesses, *sched)) {
    // The two counts are kept apart: 401 means that the password was really checked, 429 that the
    // guess was turned away.
    if (a.status == 401) ++refused;
    if (a.status == 429) ++limited;
  }
  // From as many addresses, the account allows 20 failures before it makes
  // sign-ins wait: 25 guesses at once get 20 checks.
  EXPECT_EQ(refused, 20);
  EXPECT_EQ(limited, 5);
  // A right password is not counted against the account once it is checked.
  sched->advance(minutes(15));
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200);
  // The sign-in just above succeeded. If it counted, it and these nine failures would make ten,
  // and the next sign-in would be refused.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(login("ann@example.org", "wrong horse").status, 401) << i;
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200) << "the right password does not use up the tenth";
}

// Allows two password jobs at a time, few enough for a handful of simultaneous sign-ins to exceed
// the bound. It builds on the service fixture directly and so brings a small login() of its own.
class AccountHashBoundTest : public AccountServiceFixture {
 protected:
  AccountHashBoundTest() : AccountServiceFixture(limits()) {}
  static AccountLimits limits() {
    AccountLimits l = defaultLimits();
    l.maxPasswordJobs = 2;
    return l;
  }
  Answer login(const std::string& email, const std::string& password) {
    return call("POST", "/v1/auth/login", Json{{"email", email}, {"password", password}});
  }
};

TEST_F(AccountHashBoundTest, PasswordChecksBeyondTheBoundAreAnsweredBusyWithRetryAfter) {
  registerAccount("ann@example.org");
  // All five carry the right password, so nothing but the number of free slots decides their
  // answers: two are checked and three are turned away.
  std::vector<Json> signIns(5, Json{{"email", "ann@example.org"}, {"password", "correct horse"}});
  int ok = 0, busy = 0;
  for (const HttpResponse& a : signInsAtOnce(*this, *router, signIns, *sched)) {
    if (a.status == 200) ++ok;
    if (a.status == 503) {
      ++busy;
      EXPECT_EQ(parseJson(a.body)["code"], "busy");
      bool retryAfter = false;
      // The headers are a list of pairs, so the whole list is searched for one entry that matches
      // in both name and value.
      for (const auto& [name, value] : a.headers) retryAfter = retryAfter || (name == "Retry-After" && value == "1");
      EXPECT_TRUE(retryAfter);
    }
  }
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(busy, 3);
  // Nothing is held once they ended, and a busy answer counted no failure.
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200);
  // Nine failures stay one below the ten that lock an address, so the right password afterwards
  // must still be accepted.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(login("ann@example.org", "wrong horse").status, 401) << i;
  EXPECT_EQ(login("ann@example.org", "correct horse").status, 200);
}

TEST_F(AccountAuthTest, ASignInWaitsForItsPasswordCheckWithoutHoldingTheLoop) {
  ASSERT_EQ(call("POST", "/v1/auth/register", Json{{"email", "ada@example.org"}, {"password", "correct horse"}}).status,
            200);
  HttpRequest req;
  req.method = "POST";
  req.path = "/v1/auth/login";
  req.body = Json{{"email", "ada@example.org"}, {"password", "correct horse"}}.dump();
  req.remoteAddress = "203.0.113.5:5000";
  // Dispatched directly and not through call(), because the test needs the task while it is still
  // unfinished.
  Task<HttpResponse> signingIn = router->dispatch(std::move(req));
  EXPECT_FALSE(signingIn.done()) << "the password was checked on the loop";
  // Another request is answered meanwhile.
  EXPECT_EQ(call("GET", "/v1/me").status, 401);
  HttpResponse answer = vx::test::awaitPumped(*sched, signingIn);
  EXPECT_EQ(answer.status, 200) << answer.body;
}

}  // namespace
}  // namespace vx::server::test

namespace vx::server::test {
namespace {

using std::chrono::seconds;

// An attacker guessing from one address locks out that address only; from
// many addresses it slows the account down, but a bounded time and never for
// a device the account knows. Addresses count by key (IPv6: the /64).
TEST_F(AccountAuthTest, GuessesCannotLockTheOwnerOut) {
  const std::string access = registerAccount("ann@example.org")["access_token"];
  const std::string deviceToken = addDevice("123456782");
  // Linking the device is what makes it known to the account; the token alone would not be enough
  // to set it apart.
  ASSERT_EQ(call("POST", "/v1/devices", Json{{"device_token", deviceToken}}, access).status, 200);
  // Hides the fixture's login() because these sign-ins must choose their source address and may
  // carry the device token.
  auto login = [&](const std::string& password, const std::string& address, bool fromDevice = false) {
    Json body{{"email", "ann@example.org"}, {"password", password}};
    if (fromDevice) body["device_token"] = deviceToken;
    return callRaw("POST", "/v1/auth/login", body.dump(), {}, address);
  };
  // Ten guesses spread over one /64 lock that /64 out, a right password too.
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(login("wrong horse", "[2001:db8:1:2::" + std::to_string(i) + "]:4000").status, 401) << i;
  // The device token does not help here: it lifts the wait on the account, not the lockout of an
  // address.
  EXPECT_EQ(login("correct horse", "[2001:db8:1:2::99]:4000", true).code(), "rate_limited");
  // The owner elsewhere, from the known device, is let in.
  EXPECT_EQ(login("correct horse", "[2001:db8:9:9::1]:4000", true).status, 200);
  // Past the account's free failures, twice what one address may make,
  // every address waits, except the known device.
  for (int i = 10; i < 20; ++i)
    EXPECT_EQ(login("wrong horse", "198.51.100." + std::to_string(i) + ":4000").status, 401) << i;
  const Answer waiting = login("wrong horse", "198.51.100.20:4000");
  EXPECT_EQ(waiting.code(), "rate_limited");
  // The account-wide wait is at most a minute, much shorter than the 15-minute window for one
  // address, so guessing cannot keep the owner out for long.
  EXPECT_LE(waiting.body["retry_after"].get<int>(), 60);
  EXPECT_EQ(login("correct horse", "203.0.113.5:4000").code(), "rate_limited");
  // Same address and password as the refused attempt above; only the device token makes the
  // difference.
  EXPECT_EQ(login("correct horse", "203.0.113.5:4000", true).status, 200);
  // The wait ends after at most its maximum, also for an unknown device.
  sched->advance(seconds(60));
  EXPECT_EQ(login("correct horse", "203.0.113.5:4000").status, 200);
  // The /64 that guessed stays locked out for the rest of the window.
  EXPECT_EQ(login("correct horse", "[2001:db8:1:2::5]:4000", true).code(), "rate_limited");
}

// Someone who holds the password but not the codes: wrong codes lock out
// their address for the account, and the owner signs in elsewhere.
TEST_F(AccountAuthTest, WrongCodesLockOutTheirAddressNotTheOwner) {
  const std::string access = registerAccount("ann@example.org")["access_token"];
  const std::string secret = enableTotp(access);
  sched->advance(seconds(30));  // the confirming code's step is used up
  // Sends the right password each time, so the code and the address are all that varies.
  auto login = [&](const std::string& code, const std::string& address) {
    return callRaw("POST", "/v1/auth/login",
                   Json{{"email", "ann@example.org"}, {"password", "correct horse"}, {"totp", code}}.dump(), {},
                   address);
  };
  // A code none of the accepted steps has.
  std::string wrong = "000000";
  // Any six digits may happen to be a valid code, so the guess moves on while it equals one of the
  // three accepted steps: "000000" becomes "100001", then "200002". Cutting to six characters
  // keeps the length if the sum reaches seven digits.
  while (wrong == codeNow(secret, -1) || wrong == codeNow(secret) || wrong == codeNow(secret, 1))
    wrong = std::to_string(std::stoi(wrong) + 100001).substr(0, 6);
  // The answer looks like an ordinary prompt for a code, but each wrong code counts as a failure
  // for this address.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(login(wrong, "198.51.100.7:4000").body["need_totp"].get<bool>()) << i;
  EXPECT_EQ(login(codeNow(secret), "198.51.100.7:4000").code(), "rate_limited");
  // The same step's code works from another address, so the refused attempt above did not spend
  // it.
  EXPECT_EQ(login(codeNow(secret), "203.0.113.5:4000").status, 200);
}

}  // namespace
}  // namespace vx::server::test
