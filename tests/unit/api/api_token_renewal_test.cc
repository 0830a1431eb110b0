// SPDX-License-Identifier: GPL-3.0-or-later
// The 401 renewal: one shared renewal for every request that hits 401 while
// it runs, one retry per request, and what a failed renewal leaves behind.
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/unit/api/api_test_fixture.h"

namespace vx::test {
namespace {

using Pair = FakeAuthTokenStore::Pair;

// The usual first refusal in these tests. Its code "token_expired" differs from the codes scripted
// for failed renewals, so a caught exception shows which answer it came from.
const HttpResponse k401 =
    FakeHttpTransport::json(401, {{"code", "token_expired"}, {"message", "Expired"}}, "Unauthorized");

// The transport is held and answered by hand, which fixes the order: two requests refused, one
// renewal, two retries.
TEST_F(ApiClientTest, ConcurrentUnauthorizedAnswersShareOneRenewalAndRetryOnce) {
  start("old-acc", "ref-1");
  // While held, requests wait in pending() until answerNext() is called, so the test can look at
  // what is in flight between the steps.
  http->hold(true);
  auto contacts = api->contacts();
  auto sessions = api->sessions();
  // Both calls have to be waiting on the transport with the old token before either is refused.
  sched->runPosted();
  ASSERT_EQ(http->pending().size(), 2u);

  // Both refusals are handed over before posted work runs again, so the second request meets its
  // 401 while the renewal cannot have been answered yet.
  http->answerNext(k401);
  http->answerNext(k401);
  sched->runPosted();
  // Both 401s are in; only one renewal went out.
  ASSERT_EQ(http->pending().size(), 1u);
  EXPECT_EQ(http->pending().front().request.url, kBase + "/auth/refresh");
  http->answerNext(FakeHttpTransport::json(200, {{"access_token", "new-acc"}, {"refresh_token", "ref-2"}}));
  sched->runPosted();

  ASSERT_EQ(http->pending().size(), 2u);
  for (const auto& p : http->pending()) {
    EXPECT_EQ(p.request.header("Authorization"), "Bearer new-acc");
  }
  // The retries wait in the order the calls were made. Contacts gets one item and sessions none,
  // so swapped answers would show in the two sizes checked below.
  http->answerNext(FakeHttpTransport::json(200, Json::parse(R"({"items":[{"id":"c1"}]})")));
  http->answerNext(FakeHttpTransport::json(200, {{"items", Json::array()}}));

  EXPECT_EQ(finish(std::move(contacts)).size(), 1u);
  EXPECT_TRUE(finish(std::move(sessions)).empty());
  EXPECT_EQ(http->countRequests("/auth/refresh"), 1u);
  // Two refused requests, one renewal and two retries make five; a second renewal or a further
  // retry would raise the count.
  EXPECT_EQ(http->requests().size(), 5u);
  EXPECT_EQ(store->saves(), (std::vector<Pair>{{"new-acc", "ref-2"}}));
}

// The three answers are used in order: refusal, successful renewal, refusal of the retry. The
// second 401 goes to the caller, otherwise a service that keeps refusing would cause an endless
// loop.
TEST_F(ApiClientTest, ARetryThatIsRefusedAgainRaisesWithoutRenewingAgain) {
  start();
  http->script(k401);
  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-2"}}));
  http->script(k401);
  try {
    finish(api->me());
    // FAIL() leaves the test function at once, so the counts below are checked only after the
    // exception has been seen.
    FAIL() << "expected ApiException";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 401);
    EXPECT_EQ(e.code(), "token_expired");
  }
  EXPECT_EQ(http->requests().size(), 3u);
  EXPECT_EQ(http->countRequests("/auth/refresh"), 1u);
  // An answer without a refresh token keeps the old one.
  EXPECT_EQ(store->saves(), (std::vector<Pair>{{"acc-2", "ref-1"}}));
}

// A failed renewal raises the first refusal and retries nothing; it signs
// the user out only when the service refused the refresh token, not when it
// could not be reached or was overloaded.
TEST_F(ApiClientTest, AFailedRenewalClearsTheTokensOnlyWhenTheServiceRefusedThem) {
  struct Case {
    const char* name;
    std::function<void(FakeHttpTransport&)> scriptRenewal;
    // True where the renewal's answer must end the session; false where the tokens have to survive
    // for a later attempt.
    bool cleared;
  };
  // Builds a script step from a status and a body. Both are captured by value because the step
  // runs later in the loop, when these parameters no longer exist.
  auto answer = [](int status, Json body) {
    return [status, body](FakeHttpTransport& h) { h.script(FakeHttpTransport::json(status, body)); };
  };
  const Case cases[] = {
      {"renewal refused", answer(401, {{"code", "revoked"}}), true},
      {"refresh token reused", answer(401, {{"code", "token_reused"}}), true},
      {"bad request", answer(400, {{"code", "bad_request"}}), true},
      {"answer without an access token", answer(200, {{"refresh_token", "r"}}), true},
      {"answer that is not JSON",
       [](FakeHttpTransport& h) { h.script(FakeHttpTransport::raw(200, "<html>", "text/html")); }, true},
      {"network failure", [](FakeHttpTransport& h) { h.scriptError(std::make_exception_ptr(NetworkError("refused"))); },
       false},
      {"service unavailable", answer(503, {{"code", "unavailable"}}), false},
      {"server error", [](FakeHttpTransport& h) { h.script(FakeHttpTransport::raw(500, "oops", "text/plain")); },
       false},
      {"rate limited", answer(429, {{"code", "rate_limited"}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new transport keeps requests and unused answers of the previous case out of this one;
    // start() then builds a client on it.
    http = std::make_shared<FakeHttpTransport>();
    start();
    http->script(k401);
    c.scriptRenewal(*http);
    try {
      finish(api->contacts());
      FAIL() << "expected ApiException";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.status(), 401);
      // This is the code of the first refusal, not of the renewal: with "revoked" as the renewal's
      // answer the caller still sees "token_expired".
      EXPECT_EQ(e.code(), "token_expired");
    }
    EXPECT_EQ(http->requests().size(), 2u) << "no retry after a failed renewal";
    if (c.cleared) {
      EXPECT_EQ(api->accessToken(), std::nullopt);
      EXPECT_EQ(api->refreshToken(), std::nullopt);
      EXPECT_EQ(store->saves(), (std::vector<Pair>{{std::nullopt, std::nullopt}}));
      // The second round below needs a refresh token, and these cases have just lost theirs.
      continue;
    }
    EXPECT_EQ(api->accessToken(), "acc-1") << "still signed in";
    EXPECT_EQ(api->refreshToken(), "ref-1");
    EXPECT_TRUE(store->saves().empty()) << "nothing cleared on disk";
    // The next refusal renews again, and this time it works.
    http->script(k401);
    // After the refusal come the renewal and the retry. The same client is used, so this also
    // shows that a failed renewal does not block the next one.
    http->script(FakeHttpTransport::json(200, {{"access_token", "acc-2"}, {"refresh_token", "ref-2"}}));
    http->script(FakeHttpTransport::json(200, {{"items", Json::array()}}));
    EXPECT_TRUE(finish(api->contacts()).empty());
    EXPECT_EQ(api->accessToken(), "acc-2");
  }
}

// Both clients use the same transport, so the renewal count of zero at the end covers the two
// calls together.
TEST_F(ApiClientTest, UnauthorizedIsRaisedWithoutRenewalWhenRenewalDoesNotApply) {
  // No refresh token held.
  start("acc-1", std::nullopt);
  http->script(k401);
  EXPECT_THROW(finish(api->me()), ApiException);
  // A call that carries no token (sign-in) is never renewed.
  start("acc-1", "ref-1");
  http->script(FakeHttpTransport::json(401, {{"code", "bad_credentials"}}));
  EXPECT_THROW(finish(api->login("a@b.c", "wrong")), ApiException);

  EXPECT_EQ(http->countRequests("/auth/refresh"), 0u);
  EXPECT_TRUE(store->saves().empty());
}

// If the finished renewal were still remembered, the second 401 would reuse its result and "acc-3"
// would never be fetched. The renewal answers bring no refresh token, so "ref-1" serves both
// times.
TEST_F(ApiClientTest, ARenewalIsForgottenOnceItEnds) {
  start();
  http->script(k401);
  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-2"}}));
  http->script(FakeHttpTransport::json(200, Json::object()));
  finish(api->me());
  http->script(k401);
  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-3"}}));
  http->script(FakeHttpTransport::json(200, Json::object()));
  finish(api->me());
  EXPECT_EQ(http->countRequests("/auth/refresh"), 2u);
  EXPECT_EQ(lastRequest().header("Authorization"), "Bearer acc-3");
}

// A renewal cut off by dispose() is not a refusal by the service. Treating it as one would sign
// the user out whenever the program closes at that moment.
TEST_F(ApiClientTest, ShuttingDownDuringARenewalKeepsTheStoredTokens) {
  start();
  http->hold(true);
  auto me = api->me();
  sched->runPosted();
  http->answerNext(k401);
  sched->runPosted();
  ASSERT_EQ(http->pending().size(), 1u);  // the renewal
  api->dispose();
  // The caller gets the cancellation, not the 401 that started the renewal.
  EXPECT_THROW(finish(std::move(me)), CancelledError);
  EXPECT_TRUE(store->saves().empty());
  EXPECT_EQ(store->refresh(), "ref-1");
}

// A failed save is logged and not raised: the new token is held in memory, and the retry goes out
// with it.
TEST_F(ApiClientTest, AStoreFailureDuringRenewalStillRetriesWithTheNewToken) {
  start();
  LogCapture log;
  // This has to follow start(), which creates the store that is told to fail.
  store->failSaves(true);
  http->script(k401);
  http->script(FakeHttpTransport::json(200, {{"access_token", "acc-2"}}));
  finish(api->me());
  EXPECT_EQ(lastRequest().header("Authorization"), "Bearer acc-2");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"auth token save failed: disk full"});
}

}  // namespace
}  // namespace vx::test
