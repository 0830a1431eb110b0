// SPDX-License-Identifier: GPL-3.0-or-later
// Sign-in answers, sign-out and password changes: which tokens and which
// account end up held and stored.
#include <gtest/gtest.h>

#include "tests/unit/api/api_test_fixture.h"

namespace vx::test {
namespace {

using Pair = FakeAuthTokenStore::Pair;

// Sign-in answers carry the account under "user" in this shape; the text in "display_name" is what
// the tests read back as displayName.
const Json kUser = Json::parse(R"({"id":"u1","email":"a@b.c","display_name":"Ann"})");

// start() awaits init(), so the pair has been read from the store before the getters are asked.
// The header of the me() request then shows that the loaded token also reaches the wire, not just
// the getters.
TEST_F(ApiClientTest, InitLoadsTheStoredPairAndUsesIt) {
  start("stored-access", "stored-refresh");
  EXPECT_EQ(api->accessToken(), "stored-access");
  EXPECT_EQ(api->refreshToken(), "stored-refresh");
  finish(api->me());
  EXPECT_EQ(lastRequest().header("Authorization"), "Bearer stored-access");
}

// The three ways to sign in must treat the same answer alike. start() gives each case a new store
// and client without tokens, while the transport is shared, so a case has to use up the one answer
// it scripts.
TEST_F(ApiClientTest, SignInAnswersStoreTheirTokensAndAccount) {
  struct Case {
    const char* name;
    // The client is a parameter because start() replaces api in each round; a captured one would
    // still be the client of an earlier case.
    std::function<Task<AuthResult>(ApiClient&)> call;
  };
  const Case cases[] = {
      {"login", [](ApiClient& a) { return a.login("a@b.c", "pw"); }},
      {"register", [](ApiClient& a) { return a.registerAccount("a@b.c", "pw", "fr", "fp"); }},
      {"oauth", [](ApiClient& a) { return a.oauth("apple", "idt"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This list belongs to the fixture and outlives start(), unlike the store. Left alone, it
    // would hold two accounts in the second round and the size check would fail.
    savedAccounts.clear();
    start(std::nullopt, std::nullopt);
    // The answer must be queued before the call, since finish() runs posted work once and throws
    // if the task is still waiting after that.
    http->script(
        FakeHttpTransport::json(200, {{"access_token", "acc-new"}, {"refresh_token", "ref-new"}, {"user", kUser}}));
    AuthResult result = finish(c.call(*api));

    EXPECT_FALSE(result.needTotp);
    ASSERT_TRUE(result.user.has_value());
    EXPECT_EQ(result.user->displayName, "Ann");
    EXPECT_EQ(api->accessToken(), "acc-new");
    // Comparing the whole list proves a single save with both tokens in it, not one save for each
    // token.
    EXPECT_EQ(store->saves(), (std::vector<Pair>{{"acc-new", "ref-new"}}));
    ASSERT_EQ(savedAccounts.size(), 1u);
    EXPECT_EQ(savedAccounts[0], result.user);
  }
}

// The sign-in still succeeds when "user" is text: the access token is kept and the result simply
// has no account.
TEST_F(ApiClientTest, SignInAnswerWithoutUserObjectRemovesTheStoredAccount) {
  start(std::nullopt, std::nullopt);
  http->script(FakeHttpTransport::json(200, {{"access_token", "a"}, {"user", "not an object"}}));
  AuthResult result = finish(api->login("a@b.c", "pw"));
  EXPECT_FALSE(result.user.has_value());
  // One entry holding nullopt is not the same as an empty list: the callback did run, and it was
  // told that there is no account.
  EXPECT_EQ(savedAccounts, (std::vector<std::optional<Account>>{std::nullopt}));
  // An absent or non-text refresh token is stored as none.
  EXPECT_EQ(store->saves(), (std::vector<Pair>{{"a", std::nullopt}}));
}

// need_totp decides even though the same answer carries an access token: "x" is dropped and
// "old-a" stays in use.
TEST_F(ApiClientTest, LoginThatNeedsACodeStoresNothing) {
  start("old-a", "old-r");
  http->script(FakeHttpTransport::json(200, {{"need_totp", true}, {"access_token", "x"}}));
  AuthResult result = finish(api->login("a@b.c", "pw"));
  EXPECT_TRUE(result.needTotp);
  EXPECT_FALSE(result.user.has_value());
  EXPECT_TRUE(store->saves().empty());
  // Empty means that the account callback never ran, so an account stored earlier is left alone.
  EXPECT_TRUE(savedAccounts.empty());
  EXPECT_EQ(api->accessToken(), "old-a");
}

// logout() must return normally in all three cases, because finish() would rethrow an error and
// end the test. The refused case also shows that a 401 here starts no renewal, as one request is
// all that goes out.
TEST_F(ApiClientTest, LogoutEndsTheSessionOnTheServiceThenClearsTokensAndAccountEvenWhenRefused) {
  struct Case {
    const char* name;
    std::function<void(FakeHttpTransport&)> answer;
  };
  const Case cases[] = {
      {"accepted", [](FakeHttpTransport& h) { h.script(FakeHttpTransport::raw(204, "")); }},
      {"refused", [](FakeHttpTransport& h) { h.script(FakeHttpTransport::json(401, {{"code", "invalid_token"}})); }},
      {"unreachable",
       [](FakeHttpTransport& h) { h.scriptError(std::make_exception_ptr(NetworkError("connection refused"))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new transport has to be in place before start(), which hands the current one to the
    // client. It also starts the request count at zero for this case.
    http = std::make_shared<FakeHttpTransport>();
    savedAccounts.clear();
    start();
    c.answer(*http);
    finish(api->logout());
    ASSERT_EQ(http->requests().size(), 1u);
    const HttpRequest& sent = http->requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.url.ends_with("/auth/logout")) << sent.url;
    // A missing body is read as an empty object, so it fails the comparison instead of
    // dereferencing an empty optional.
    EXPECT_EQ(Json::parse(sent.body.value_or("{}")), (Json{{"refresh_token", "ref-1"}}));
    EXPECT_FALSE(sent.header("Authorization")) << "no renewal, no token needed";
    EXPECT_EQ(api->accessToken(), std::nullopt);
    // Both halves are cleared in one save, so the store never holds half a pair.
    EXPECT_EQ(store->saves(), (std::vector<Pair>{{std::nullopt, std::nullopt}}));
    EXPECT_EQ(savedAccounts, (std::vector<std::optional<Account>>{std::nullopt}));
  }
}

// One client goes through both attempts: the 403 must leave it signed in, and the 204 must then
// clear tokens and account as logout() does.
TEST_F(ApiClientTest, DeleteAccountSignsOutOnlyWhenTheServiceAgreed) {
  start();
  http->script(FakeHttpTransport::json(403, {{"code", "totp_required"}, {"message", "Code?"}}));
  EXPECT_THROW(finish(api->deleteAccount("pw")), ApiException);
  EXPECT_EQ(api->accessToken(), "acc-1");
  EXPECT_TRUE(savedAccounts.empty());

  http->script(FakeHttpTransport::raw(204, ""));
  finish(api->deleteAccount("pw"));
  EXPECT_EQ(api->accessToken(), std::nullopt);
  // The store is the same for both attempts, so this single entry also proves that the refused one
  // saved nothing.
  EXPECT_EQ(store->saves(), (std::vector<Pair>{{std::nullopt, std::nullopt}}));
  EXPECT_EQ(savedAccounts, (std::vector<std::optional<Account>>{std::nullopt}));
}

// An access token alone is ignored: after the first answer the client still holds "acc-1", not
// "acc-x". The second answer brings both tokens, and they are taken and saved together.
TEST_F(ApiClientTest, PasswordChangeTakesANewPairOnlyWhenARefreshTokenComes) {
  start();
  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-x"}}));
  finish(api->changePassword("old", "new", false));
  EXPECT_EQ(api->accessToken(), "acc-1");
  EXPECT_TRUE(store->saves().empty());

  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-2"}, {"refresh_token", "ref-2"}}));
  finish(api->changePassword("old", "new", true));
  EXPECT_EQ(api->accessToken(), "acc-2");
  EXPECT_EQ(api->refreshToken(), "ref-2");
  EXPECT_EQ(store->saves(), (std::vector<Pair>{{"acc-2", "ref-2"}}));
}

// dispose() reaches the transport too, and a later call ends with CancelledError before a request
// is recorded.
TEST_F(ApiClientTest, DisposedClientSendsNothing) {
  start();
  api->dispose();
  EXPECT_TRUE(http->disposed());
  EXPECT_THROW(finish(api->me()), CancelledError);
  EXPECT_TRUE(http->requests().empty());
}

}  // namespace
}  // namespace vx::test
