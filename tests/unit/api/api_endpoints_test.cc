// SPDX-License-Identifier: GPL-3.0-or-later
// What each account service operation puts on the wire, and how it reads the
// answer back.
#include <gtest/gtest.h>

#include <functional>

#include "base/json_read.h"
#include "tests/unit/api/api_test_fixture.h"

namespace vx::test {
namespace {

// Runs the account client against a scripted HTTP transport and checks both directions: the exact
// request an operation sends, and the records or exceptions made from the answer. Requests are
// covered by one table, in which a row holds a call and the method, path, token use and body
// expected of it. For answers, a test queues replies with script(), runs the operation through
// finish(), and looks at the result or at the transport's request log. Replies have to be queued
// before the call that consumes them. The sample records below serve as input, as expected bodies
// and as server answers.
Contact sampleContact() {
  return Contact::fromJson(Json::parse(R"({"id": "c-7", "vx_id": "123456782", "name": "Front desk",
      "tags": ["office"], "trusted": true, "platform": "linux"})"));
}

// The recording fields are left out here; recordedRecord() builds on this record and sets them. It
// is also sent back as a server answer in the decoding test, which expects Annex and relay from
// it.
SessionRecord sampleRecord() {
  return SessionRecord::fromJson(Json::parse(R"({"id": "s-1", "remote_vx_id": "987654324",
      "remote_name": "Annex", "direction": "in", "started_at": "2026-03-01T10:00:00.000Z",
      "duration_s": 61, "transport": "relay"})"));
}

// A recorded session: the service learns that it was recorded, never where
// the files are.
SessionRecord recordedRecord() {
  // Works on its own copy. The table expects the body of this record to be forAccount().toJson(),
  // while the plain sample is expected as its unreduced toJson().
  SessionRecord r = sampleRecord();
  r.recorded = true;
  r.recordingFiles = {"/home/a/Downloads/vexel-1.mp4"};
  return r;
}

// One operation and the request it must produce. The call takes the client as a parameter because
// the test starts a client for each row. path is the form on the wire, already percent-encoded:
// the id ../me must arrive as ..%2Fme, so that it stays one path segment and cannot turn into /me.
struct EndpointCase {
  const char* name;
  std::function<Task<void>(ApiClient&)> call;
  const char* method;
  const char* path;
  bool withToken;
  std::optional<Json> body;  // nullopt: no body at all
};

// Builds the table afresh on each call. An update sends the contact whole, id included, whereas a
// create must leave the id out, so the key is erased from a copy and contactJson stays intact for
// the update row.
std::vector<EndpointCase> endpointCases() {
  auto contactJson = sampleContact().toJson();
  auto contactWithoutId = contactJson;
  contactWithoutId.erase("id");
  // Optional arguments that are not given must be missing from the body, not null: login without a
  // code has no totp key. The coroutine lambdas capture nothing, because a coroutine reaches
  // captures through its closure object, which would then have to outlive the task. When adding a
  // row, write the keys in the order the client sends them, since the bodies are compared as text.
  return {
      {"login", [](ApiClient& a) -> Task<void> { co_await a.login("a@b.c", "pw"); }, "POST", "/auth/login", false,
       Json::parse(R"({"email":"a@b.c","password":"pw"})")},
      {"login with code", [](ApiClient& a) -> Task<void> { co_await a.login("a@b.c", "pw", "123456"); }, "POST",
       "/auth/login", false, Json::parse(R"({"email":"a@b.c","password":"pw","totp":"123456"})")},
      {"login from a known device",
       [](ApiClient& a) -> Task<void> { co_await a.login("a@b.c", "pw", std::nullopt, std::string("dt-1")); }, "POST",
       "/auth/login", false, Json::parse(R"({"email":"a@b.c","password":"pw","device_token":"dt-1"})")},
      {"register", [](ApiClient& a) -> Task<void> { co_await a.registerAccount("a@b.c", "pw", "en", "fp-9"); }, "POST",
       "/auth/register", false, Json::parse(R"({"email":"a@b.c","password":"pw","locale":"en","fingerprint":"fp-9"})")},
      {"oauth", [](ApiClient& a) -> Task<void> { co_await a.oauth("google", "idt"); }, "POST", "/auth/oauth/google",
       false, Json::parse(R"({"id_token":"idt"})")},
      {"me", [](ApiClient& a) -> Task<void> { co_await a.me(); }, "GET", "/me", true, std::nullopt},
      {"delete account", [](ApiClient& a) -> Task<void> { co_await a.deleteAccount("pw"); }, "DELETE", "/me", true,
       Json::parse(R"({"password":"pw"})")},
      {"delete account with code", [](ApiClient& a) -> Task<void> { co_await a.deleteAccount("pw", "123456"); },
       "DELETE", "/me", true, Json::parse(R"({"password":"pw","totp":"123456"})")},
      {"change password", [](ApiClient& a) -> Task<void> { co_await a.changePassword("old", "new", true); }, "POST",
       "/auth/password", true, Json::parse(R"({"current_password":"old","new_password":"new","revoke_others":true})")},
      {"change password with code",
       [](ApiClient& a) -> Task<void> { co_await a.changePassword("old", "new", false, "654321"); }, "POST",
       "/auth/password", true,
       Json::parse(R"({"current_password":"old","new_password":"new","totp":"654321","revoke_others":false})")},
      {"totp setup", [](ApiClient& a) -> Task<void> { co_await a.totpSetup(); }, "POST", "/auth/totp/setup", true,
       Json::object()},
      {"totp confirm", [](ApiClient& a) -> Task<void> { co_await a.totpConfirm("111222"); }, "POST",
       "/auth/totp/confirm", true, Json::parse(R"({"code":"111222"})")},
      {"contacts", [](ApiClient& a) -> Task<void> { co_await a.contacts(); }, "GET", "/contacts", true, std::nullopt},
      {"create contact", [](ApiClient& a) -> Task<void> { co_await a.createContact(sampleContact()); }, "POST",
       "/contacts", true, contactWithoutId},
      {"update contact", [](ApiClient& a) -> Task<void> { co_await a.updateContact(sampleContact()); }, "PATCH",
       "/contacts/c-7", true, contactJson},
      {"delete contact", [](ApiClient& a) -> Task<void> { co_await a.deleteContact("c-7"); }, "DELETE", "/contacts/c-7",
       true, std::nullopt},
      {"delete contact with a slash in its id", [](ApiClient& a) -> Task<void> { co_await a.deleteContact("../me"); },
       "DELETE", "/contacts/..%2Fme", true, std::nullopt},
      {"sessions", [](ApiClient& a) -> Task<void> { co_await a.sessions(); }, "GET", "/sessions", true, std::nullopt},
      {"report session", [](ApiClient& a) -> Task<void> { co_await a.reportSession(sampleRecord()); }, "POST",
       "/sessions", true, sampleRecord().toJson()},
      {"report recorded session", [](ApiClient& a) -> Task<void> { co_await a.reportSession(recordedRecord()); },
       "POST", "/sessions", true, recordedRecord().forAccount().toJson()},
      {"devices", [](ApiClient& a) -> Task<void> { co_await a.devices(); }, "GET", "/devices", true, std::nullopt},
      {"link device", [](ApiClient& a) -> Task<void> { co_await a.linkDevice("dt-1", "fp-9"); }, "POST", "/devices",
       true, Json::parse(R"({"device_token":"dt-1","fingerprint":"fp-9"})")},
      {"set device trusted", [](ApiClient& a) -> Task<void> { co_await a.setDeviceTrusted("123456782", true); },
       "PATCH", "/devices/123456782", true, Json::parse(R"({"trusted":true})")},
      {"put blocklist",
       // Not a coroutine: GCC 12 cannot keep braced lists across a co_await.
       [](ApiClient& a) { return a.putBlocklist({"111111118"}, {"222222226", "333333334"}); }, "PUT", "/blocklist",
       true, Json::parse(R"({"allow":["111111118"],"block":["222222226","333333334"]})")},
      {"refresh session", [](ApiClient& a) -> Task<void> { co_await a.refreshSession(); }, "POST", "/auth/refresh",
       false, Json::parse(R"({"refresh_token":"ref-1"})")},
  };
}

TEST_F(ApiClientTest, EveryOperationSendsItsMethodPathHeadersAndBody) {
  for (const auto& c : endpointCases()) {
    SCOPED_TRACE(c.name);
    // A new transport for each row starts with an empty request log, which the count of one and
    // front() below rely on.
    http = std::make_shared<FakeHttpTransport>();
    // One answer has to suit all rows. It holds neither items nor next_offset, so a list operation
    // ends after its first request. Its token differs from acc-1, so the header check below can
    // tell the stored token from the one just received.
    http->fallback = [](const HttpRequest&) {
      return FakeHttpTransport::Reply{FakeHttpTransport::json(200, {{"access_token", "acc-2"}})};
    };
    start("acc-1", "ref-1");
    finish(c.call(*api));

    // Guards front(), which is undefined on an empty log, and also rules out a second request such
    // as a retry or a further page. A failure here ends the whole test, so later rows are not run.
    ASSERT_EQ(http->requests().size(), 1u);
    const HttpRequest& r = http->requests().front();
    EXPECT_EQ(r.method, c.method);
    // The whole URL is compared, so a first page must be asked for without any offset parameter.
    EXPECT_EQ(r.url, kBase + c.path);
    // Expected on each row, including GET requests that have no body.
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("X-VX-App"), "vexel/" VX_APP_VERSION);  // the project's version
    if (c.withToken) {
      EXPECT_EQ(r.header("Authorization"), "Bearer acc-1");
    } else {
      // acc-1 is stored for these rows too, so the missing header shows that the operation itself
      // leaves it off. The refresh row passes its refresh token in the body instead.
      EXPECT_EQ(r.header("Authorization"), std::nullopt);
    }
    // An absent body and an empty object are different results: totp setup must send {}, while me
    // must send nothing.
    if (c.body) {
      ASSERT_TRUE(r.body.has_value());
      // Exact text: key order is part of the wire form.
      EXPECT_EQ(*r.body, c.body->dump());
    } else {
      EXPECT_EQ(r.body, std::nullopt);
    }
  }
}

// contacts() carries a token in the table above. With none stored the request still goes out, and
// the header is absent, not an empty Bearer value.
TEST_F(ApiClientTest, RequestsWithoutAStoredTokenCarryNoAuthorization) {
  start(std::nullopt, std::nullopt);
  finish(api->contacts());
  EXPECT_EQ(lastRequest().header("Authorization"), std::nullopt);
}

TEST_F(ApiClientTest, ContactListsAreReadFromItemsOrElseData) {
  struct Case {
    const char* name;
    HttpResponse answer;
    std::vector<std::string> ids;
  };
  // A numeric id becomes text, so 1 is read as "1". A bare array reaches the list reader as
  // {"data": [...]}, the wrapping done when the body is decoded, and so takes the same path as a
  // real data key. When both keys exist the lists are not merged: items alone counts. With
  // neither, the list is empty and no error is raised.
  const Case cases[] = {
      {"items", FakeHttpTransport::json(200, Json::parse(R"({"items":[{"id":1},{"id":"b"}]})")), {"1", "b"}},
      {"data when items is absent", FakeHttpTransport::json(200, Json::parse(R"({"data":[{"id":"d"}]})")), {"d"}},
      {"a bare array (wrapped under data)",
       FakeHttpTransport::json(200, Json::parse(R"([{"id":"x"},{"id":"y"}])")),
       {"x", "y"}},
      {"items wins over data",
       FakeHttpTransport::json(200, Json::parse(R"({"items":[{"id":"i"}],"data":[{"id":"d"}]})")),
       {"i"}},
      {"neither", FakeHttpTransport::json(200, Json::object()), {}},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http->script(c.answer);
    std::vector<std::string> ids;
    for (const auto& contact : finish(api->contacts())) ids.push_back(contact.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(ApiClientTest, AnswersAreDecodedIntoRecords) {
  start();
  // The id is a number here and must come out as text. locale is left out on purpose, so that the
  // check below sees the value used when the service sends none.
  http->script(FakeHttpTransport::json(
      200, Json::parse(R"({"id":5,"email":"a@b.c","display_name":"Ann","totp_enabled":true})")));
  Account me = finish(api->me());
  EXPECT_EQ(me.id, "5");
  EXPECT_EQ(me.displayName, "Ann");
  EXPECT_TRUE(me.totpEnabled);
  EXPECT_EQ(me.locale, "fr");

  http->script(FakeHttpTransport::json(200, Json::parse(R"({"id":"c-9","name":"Desk"})")));
  // The result is built from the answer, not from the contact passed in: c-7, Front desk goes out
  // and c-9, Desk comes back.
  Contact created = finish(api->createContact(sampleContact()));
  EXPECT_EQ(created.id, "c-9");
  EXPECT_EQ(created.name, "Desk");

  http->script(FakeHttpTransport::json(200, {{"items", Json::array({sampleRecord().toJson()})}}));
  auto sessions = finish(api->sessions());
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].remoteName, "Annex");
  EXPECT_EQ(sessions[0].transport, Transport::relay);
  // Unlike contacts, the same record under data is ignored and gives an empty list.
  http->script(FakeHttpTransport::json(200, {{"data", Json::array({sampleRecord().toJson()})}}));
  EXPECT_TRUE(finish(api->sessions()).empty()) << "sessions are read from items only";

  // The 7 is not an object and has to be skipped without failing the call, which leaves one device
  // of the two entries.
  http->script(FakeHttpTransport::json(200, Json::parse(R"({"items":[{"vx_id":"123456782","trusted":true},7]})")));
  auto devices = finish(api->devices());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["vx_id"], "123456782");

  http->script(FakeHttpTransport::json(200, Json::parse(R"({"secret":"ABC"})")));
  auto totp = finish(api->totpSetup());
  EXPECT_EQ(totp.at("secret"), "ABC");
  // The answer had no otpauth_url. at() throws for a missing key, so the client must add the key
  // itself with an empty text.
  EXPECT_EQ(totp.at("otpauth_url"), "");
}

TEST_F(ApiClientTest, AWronglyTypedRecordFailsTheCall) {
  start();
  // Leniency has a limit: a numeric id is turned into text, but a numeric email is refused. The
  // status is 200, so the failure comes from decoding and is a JsonDecodeError.
  http->script(FakeHttpTransport::json(200, Json::parse(R"({"email": 12})")));
  EXPECT_THROW(finish(api->me()), JsonDecodeError);
}

TEST_F(ApiClientTest, ListsFollowTheServicesPagesAndStopAtOneThatDoesNotMoveOn) {
  start();
  struct Case {
    const char* name;
    std::vector<const char*> pages;
    std::vector<std::string> ids;
    std::vector<std::string> paths;
  };
  // The first request carries no offset, and each next_offset becomes the offset of the following
  // one until a page has none. In the last row the page fetched at offset 5 names 5 again;
  // following it would loop for ever, so reading stops there, yet that page's own item b is kept.
  const Case cases[] = {
      {"one page", {R"({"items":[{"id":"a"}]})"}, {"a"}, {"/contacts"}},
      {"three pages",
       {R"({"items":[{"id":"a"}],"next_offset":1})", R"({"items":[{"id":"b"}],"next_offset":2})",
        R"({"items":[{"id":"c"}]})"},
       {"a", "b", "c"},
       {"/contacts", "/contacts?offset=1", "/contacts?offset=2"}},
      {"a page that points back",
       {R"({"items":[{"id":"a"}],"next_offset":5})", R"({"items":[{"id":"b"}],"next_offset":5})"},
       {"a", "b"},
       {"/contacts", "/contacts?offset=5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The transport is shared by all rows and its log keeps growing, so the row's own requests are
    // those from this index on.
    const std::size_t before = http->requests().size();
    // The pages are queued together because a single contacts() call fetches them all.
    for (const char* page : c.pages) http->script(FakeHttpTransport::json(200, Json::parse(page)));
    std::vector<std::string> ids;
    for (const auto& contact : finish(api->contacts())) ids.push_back(contact.id);
    EXPECT_EQ(ids, c.ids);
    std::vector<std::string> paths;
    for (std::size_t i = before; i < http->requests().size(); ++i) {
      const std::string& url = http->requests()[i].url;
      // Cuts off the base address and keeps the query. If the path were missing, find() would give
      // npos and substr() would throw.
      paths.push_back(url.substr(url.find("/contacts")));
    }
    EXPECT_EQ(paths, c.paths);
  }
  // The history reads its pages the same way.
  http->script(FakeHttpTransport::json(200, Json::parse(R"({"items":[],"next_offset":1000})")));
  // The page before this one was empty but named offset 1000, so an empty page alone must not end
  // the reading.
  http->script(FakeHttpTransport::json(200, Json::parse(R"({"items":[]})")));
  const std::size_t before = http->requests().size();
  finish(api->sessions());
  ASSERT_EQ(http->requests().size(), before + 2);
  EXPECT_NE(http->requests().back().url.find("/sessions?offset=1000"), std::string::npos);
}

}  // namespace
}  // namespace vx::test
