// SPDX-License-Identifier: GPL-3.0-or-later
// The REST router: which handler a request reaches, what it captures, and
// the error answers when none fits or a handler fails.
#include <gtest/gtest.h>

#include "base/completer.h"
#include "base/virtual_scheduler.h"
#include "server/http_router.h"
#include "tests/support/loop.h"

namespace vx::server {
namespace {

// Answers with the route's name and each captured parameter, so a test can tell from the body
// alone which handler ran and what it was given. Both parameters are taken by value because a
// coroutine keeps its own copies of them, while references could dangle after a suspension.
Task<HttpResponse> echoRoute(std::string name, HttpRequest r) {
  Json body = Json::object();
  body["route"] = name;
  for (const auto& [k, v] : r.params) body[k] = v;
  co_return HttpResponse::json(200, body);
}

// The lambda is not a coroutine itself; it hands copies to echoRoute. The running task therefore
// does not depend on the lambda's captured name staying alive.
HttpRouter::Handler echo(std::string name) {
  return [name](HttpRequest r) { return echoRoute(name, std::move(r)); };
}

// Dispatches a request with no body or headers and waits for its answer.
HttpResponse run(const HttpRouter& router, const std::string& method, const std::string& path) {
  HttpRequest r;
  r.method = method;
  r.path = path;
  auto task = router.dispatch(r);
  return test::await(task);
}

// Routes are tried in the order they were added. For "/v1/devices/me" the earlier "{id}" pattern
// already fits, so the answer is route "device" with id "me". A literal path that must win has to
// be added before the capture.
TEST(HttpRouter, RequestsReachTheRouteThatMatchesMethodAndPath) {
  HttpRouter router;
  router.add("GET", "/v1/health", echo("health"));
  router.add("GET", "/v1/devices/{id}", echo("device"));
  router.add("DELETE", "/v1/devices/{id}", echo("delete-device"));
  router.add("GET", "/v1/devices/{id}/sessions/{sid}", echo("session"));
  router.add("GET", "/v1/devices/me", echo("shadowed"));  // added after the capture: never reached

  // The table also sets the two errors apart: a path that fits no pattern, such as "/v1/devices"
  // without an id, is 404, while a known path with the wrong method is 405. A trailing slash does
  // not change the match.
  const struct {
    const char* method;
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/v1/health", 200, R"({"route":"health"})"},
      {"GET", "/v1/health/", 200, R"({"route":"health"})"},
      {"GET", "/v1/devices/123456782", 200, R"({"route":"device","id":"123456782"})"},
      {"GET", "/v1/devices/me", 200, R"({"route":"device","id":"me"})"},
      {"DELETE", "/v1/devices/42", 200, R"({"route":"delete-device","id":"42"})"},
      {"GET", "/v1/devices/7/sessions/9", 200, R"({"route":"session","id":"7","sid":"9"})"},
      {"GET", "/v1/devices", 404, R"({"code":"not_found","message":"not found"})"},
      {"GET", "/v1/devices/7/sessions", 404, R"({"code":"not_found","message":"not found"})"},
      {"PUT", "/v1/health", 405, R"({"code":"method_not_allowed","message":"method not allowed"})"},
  };
  for (const auto& c : cases) {
    auto r = run(router, c.method, c.path);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
    // Both sides are parsed first, so the layout of the JSON text does not matter.
    EXPECT_EQ(Json::parse(r.body), Json::parse(c.body)) << c.method << " " << c.path;
    EXPECT_EQ(r.contentType, "application/json");
  }
}

// The path fits two routes but neither takes POST, so their methods are gathered into one Allow
// header. They appear in the order added: sorted by name, DELETE would come first.
TEST(HttpRouter, MethodNotAllowedListsTheAllowedMethods) {
  HttpRouter router;
  router.add("GET", "/v1/devices/{id}", echo("get"));
  router.add("DELETE", "/v1/devices/{id}", echo("delete"));
  auto r = run(router, "POST", "/v1/devices/1");
  EXPECT_EQ(r.status, 405);
  ASSERT_EQ(r.headers.size(), 1u);
  EXPECT_EQ(r.headers[0].first, "Allow");
  EXPECT_EQ(r.headers[0].second, "GET, DELETE");
}

TEST(HttpRouter, FailingHandlerAnswers500WithoutItsErrorText) {
  HttpRouter router;
  // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
  // exception is then raised inside the task's body and not by the plain call that creates the
  // task.
  router.add("GET", "/v1/boom", [](HttpRequest) -> Task<HttpResponse> {
    throw std::runtime_error("secret detail");
    co_return HttpResponse{};
  });
  auto r = run(router, "GET", "/v1/boom");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.find("secret detail"), std::string::npos);
  EXPECT_EQ(Json::parse(r.body)["code"], "internal");
}

// The task is held here and not awaited through run(), because the virtual clock moves only when
// the test advances it. The scheduler is declared first so that it outlives the router and the
// task.
TEST(HttpRouter, HandlerMaySuspend) {
  ScopedVirtualScheduler sched;
  HttpRouter router;
  router.add("GET", "/v1/slow", [](HttpRequest) -> Task<HttpResponse> {
    co_await delay(std::chrono::seconds(5));
    co_return HttpResponse::json(201, Json::object());
  });
  HttpRequest req;
  req.method = "GET";
  req.path = "/v1/slow";
  auto task = router.dispatch(req);
  EXPECT_FALSE(task.done());
  sched->advance(std::chrono::seconds(5));
  // Runs what the elapsed delay has posted, so that the handler can finish before the check.
  sched->runPosted();
  ASSERT_TRUE(task.done());
}

// The name is stored in lower case and looked up in mixed case. A missing header reads as an empty
// string, not as an error.
TEST(HttpRequest, HeaderLookupIgnoresCase) {
  HttpRequest r;
  r.headers["authorization"] = "Bearer x";
  EXPECT_EQ(r.header("Authorization"), "Bearer x");
  EXPECT_EQ(r.header("X-Missing"), "");
}

}  // namespace
}  // namespace vx::server
