// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile and broken requests against every kind of account route: each is
// answered with a clear JSON error and leaves the database exactly as it was.
#include "tests/unit/server/account_service_fixture.h"

namespace vx::server::test {
namespace {

// Drives the account routes with bad input and compares the database before and after each
// request. SetUp creates one account with one contact, and the tests use its access token, refresh
// token and contact id. The table-driven test takes a textual snapshot of the account tables
// around every request, so a refusal that still wrote to one of those tables would show up as a
// difference. The other two tests cover the authorization header and the opposite case: text that
// merely looks like SQL is accepted and comes back unchanged.
class AccountBadInputTest : public AccountServiceFixture {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs against a
  // half-prepared account.
  void SetUp() override {
    Json signIn = registerAccount("ann@example.org");
    token = signIn["access_token"];
    refresh = signIn["refresh_token"];
    // The contact has to exist so that the case patching its trusted field with text meets a real
    // row; an unknown id answers 404 instead of the expected 400.
    ASSERT_EQ(call("POST", "/v1/contacts", Json{{"vx_id", "123456782"}, {"name", "desk"}}, token).status, 201);
    contactId = call("GET", "/v1/contacts", nullptr, token).body["items"][0]["id"];
  }

  // Every row of every account table, as text.
  std::string snapshot() {
    // The result is one line per row: the table name, then each column after a bar. GoogleTest's
    // ASSERT macros need a void function, so this helper, which returns a string, checks with
    // EXPECT.
    std::string out;
    for (const char* table : {"accounts", "access_tokens", "refresh_tokens", "contacts", "session_records",
                              "access_lists", "device_links", "usage_daily", "devices"}) {
      sqlite3_stmt* stmt = nullptr;
      // SQLite cannot bind a table name as a parameter, so the name is joined in from the fixed
      // list above. Ordering by rowid keeps two dumps of unchanged data identical. A table added
      // to the schema is compared only once it is listed here.
      const std::string query = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
      EXPECT_EQ(sqlite3_prepare_v2(db.handle(), query.c_str(), -1, &stmt, nullptr), SQLITE_OK) << table;
      // If prepare failed, stmt is still null; SQLite then answers the step with an error rather
      // than a row, the loop ends, and finalizing null does nothing.
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        out += table;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* text = sqlite3_column_text(stmt, i);
          out += "|" + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("NULL"));
        }
        out += "\n";
      }
      sqlite3_finalize(stmt);
    }
    return out;
  }

  std::string token;
  std::string refresh;
  std::string contactId;
};

TEST_F(AccountBadInputTest, MalformedRequestsGetAClearErrorAndChangeNothing) {
  // Well-formed JSON with the right field types, so only its size, over 71,680 bytes, is left to
  // explain the 413.
  const std::string huge = "{\"email\":\"" + std::string(70 * 1024, 'a') + "@example.org\",\"password\":\"12345678\"}";
  const std::string sql = "'; DROP TABLE accounts; --";
  // Builds {"k0":0,"k1":0, and so on up to "k3999":0}, with the comma left out before the first
  // key. That is about 39 KB, well below the huge body, and the case expects 400 rather than 413,
  // so it must stay under the size limit.
  std::string wideObject = "{";
  for (int i = 0; i < 4000; ++i) wideObject += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  wideObject += "}";
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    std::string body;
    bool auth;
    int status;
    const char* code;
  };
  // The codes separate the kinds of fault: text that does not parse, including an empty body, is
  // invalid_json; an absent or null field is missing_field; a wrong type or unacceptable value is
  // mostly bad_request. Some rows also pin the order of checks: a patch without trusted answers
  // 400 although no device is linked, so the body is judged before ownership. The 12-character
  // code gets as far as totp_not_set_up, while the 26-character one is rejected for its form.
  const std::vector<Case> cases = {
      {"truncated JSON", "POST", "/v1/auth/register", "{\"email\":", false, 400, "invalid_json"},
      {"not JSON", "POST", "/v1/auth/login", "email=ann@example.org", false, 400, "invalid_json"},
      {"invalid UTF-8", "POST", "/v1/auth/register", "{\"email\":\"\xff\xfe@x.org\",\"password\":\"12345678\"}", false,
       400, "invalid_json"},
      {"array body", "POST", "/v1/auth/register", "[]", false, 400, "bad_request"},
      {"empty body", "POST", "/v1/auth/login", "", false, 400, "invalid_json"},
      {"email as number", "POST", "/v1/auth/register", R"({"email":42,"password":"12345678"})", false, 400,
       "bad_request"},
      {"password as object", "POST", "/v1/auth/login", R"({"email":"ann@example.org","password":{}})", false, 400,
       "bad_request"},
      {"missing password", "POST", "/v1/auth/register", R"({"email":"bob@example.org"})", false, 400, "missing_field"},
      {"null email", "POST", "/v1/auth/login", R"({"email":null,"password":"12345678"})", false, 400, "missing_field"},
      {"huge body", "POST", "/v1/auth/register", huge, false, 413, "too_large"},
      {"deeply nested body", "POST", "/v1/contacts",
       "{\"tags\":" + std::string(20000, '[') + std::string(20000, ']') + "}", true, 400, "bad_request"},
      {"object with thousands of keys", "POST", "/v1/contacts", wideObject, true, 400, "bad_request"},
      {"overlong password", "POST", "/v1/auth/register",
       Json{{"email", "bob@example.org"}, {"password", std::string(300, 'p')}}.dump(), false, 400, "bad_request"},
      {"SQL in email", "POST", "/v1/auth/login", Json{{"email", "' OR '1'='1"}, {"password", sql}}.dump(), false, 401,
       "invalid_credentials"},
      {"SQL in email at registration", "POST", "/v1/auth/register",
       Json{{"email", sql + "@example.org"}, {"password", "12345678"}}.dump(), false, 400, "invalid_email"},
      {"SQL in locale", "POST", "/v1/auth/register",
       Json{{"email", "bob@example.org"}, {"password", "12345678"}, {"locale", sql}}.dump(), false, 400, "bad_request"},
      {"SQL as refresh token", "POST", "/v1/auth/refresh", Json{{"refresh_token", sql}}.dump(), false, 401,
       "invalid_token"},
      {"refresh token as number", "POST", "/v1/auth/refresh", R"({"refresh_token":1})", false, 400, "bad_request"},
      {"no token", "GET", "/v1/me", "", false, 401, "unauthorized"},
      {"SQL in contact id", "PATCH", "/v1/contacts/' OR 1=1 --", R"({"name":"x"})", true, 404, "not_found"},
      {"SQL in vx_id", "POST", "/v1/contacts", Json{{"vx_id", sql}, {"name", "x"}}.dump(), true, 400, "bad_request"},
      {"tags as text", "POST", "/v1/contacts", R"({"vx_id":"123456782","tags":"a,b"})", true, 400, "bad_request"},
      {"trusted as text", "PATCH", "/v1/contacts/" + contactId, R"({"trusted":"yes"})", true, 400, "bad_request"},
      {"duration as text", "POST", "/v1/sessions", R"({"id":"s1","remote_vx_id":"123456782","duration_s":"long"})",
       true, 400, "bad_request"},
      {"SQL in session peer", "POST", "/v1/sessions", Json{{"id", sql}, {"remote_vx_id", sql}}.dump(), true, 400,
       "bad_request"},
      {"list of numbers", "PUT", "/v1/blocklist", R"({"allow":[123456782],"block":[]})", true, 400, "bad_request"},
      {"SQL in list", "PUT", "/v1/blocklist", Json{{"allow", {sql}}, {"block", Json::array()}}.dump(), true, 400,
       "bad_request"},
      {"missing block list", "PUT", "/v1/blocklist", R"({"allow":[]})", true, 400, "missing_field"},
      {"trusted missing", "PATCH", "/v1/devices/123456782", "{}", true, 400, "missing_field"},
      {"SQL as device token", "POST", "/v1/devices", Json{{"device_token", sql}}.dump(), true, 403,
       "invalid_device_token"},
      {"SQL as device id", "PATCH", "/v1/devices/" + sql, R"({"trusted":false})", true, 403, "account_required"},
      {"negative counter", "POST", "/v1/telemetry", R"({"counters":{"session_p2p":-1}})", false, 400, "bad_request"},
      {"SQL counter name", "POST", "/v1/telemetry", Json{{"counters", {{sql, 1}}}}.dump(), false, 400, "bad_request"},
      {"fractional counter", "POST", "/v1/telemetry", R"({"counters":{"session_p2p":1.5}})", false, 400, "bad_request"},
      {"counters missing", "POST", "/v1/telemetry", R"({"app_version":"1.0.0"})", false, 400, "missing_field"},
      {"SQL in code", "POST", "/v1/auth/totp/confirm", Json{{"code", "1' OR '1'='1"}}.dump(), true, 409,
       "totp_not_set_up"},
      {"overlong code", "POST", "/v1/auth/totp/confirm", Json{{"code", sql}}.dump(), true, 400, "bad_request"},
  };
  for (const auto& c : cases) {
    // Taken afresh for each case, so a write caused by one request is blamed on that case and not
    // on those after it.
    const std::string before = snapshot();
    // The raw variant sends the text as it stands, which the broken bodies need because they could
    // not be built as a Json value.
    Answer a = callRaw(c.method, c.path, c.body, c.auth ? token : "");
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw.body;
    EXPECT_EQ(a.code(), c.code) << c.what;
    EXPECT_TRUE(a.body.contains("message") && a.body["message"].is_string()) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

// Separates two refusals: a Bearer header with an unknown or wrong kind of token gives
// invalid_token, while another scheme, or Bearer with nothing after it, gives unauthorized. The
// Basic row carries a live access token, so the scheme alone is what fails.
TEST_F(AccountBadInputTest, ForgedExpiredAndMisspelledTokensAreRefused) {
  struct Case {
    const char* what;
    std::string header;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"forged bearer", "Bearer " + std::string(43, 'A'), "invalid_token"},
      {"refresh token as bearer", "Bearer " + refresh, "invalid_token"},
      {"other scheme", "Basic " + token, "unauthorized"},
      {"scheme only", "Bearer ", "unauthorized"},
      {"token with SQL", "Bearer ' OR 1=1 --", "invalid_token"},
  };
  for (const auto& c : cases) {
    // The request is built by hand because the cases vary the whole header value, scheme included.
    HttpRequest req;
    req.method = "GET";
    req.path = "/v1/contacts";
    req.headers["authorization"] = c.header;
    HttpResponse r = vx::test::await(router->dispatch(req));
    EXPECT_EQ(r.status, 401) << c.what;
    EXPECT_EQ(parseJson(r.body)["code"], c.code) << c.what;
  }
  // Must come after the loop, since it outlives the access token that the Basic row needs to be
  // live. Moving the scheduler's clock avoids a real wait.
  sched->advance(std::chrono::minutes(16));
  Answer expired = call("GET", "/v1/contacts", nullptr, token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.code(), "invalid_token");
}

TEST_F(AccountBadInputTest, SqlLookingTextIsStoredAsPlainText) {
  const std::string sql = "Robert'); DROP TABLE contacts;--";
  Answer created = call("POST", "/v1/contacts", Json{{"vx_id", "123456782"}, {"name", sql}, {"tags", {sql}}}, token);
  ASSERT_EQ(created.status, 201) << created.raw.body;
  Json list = call("GET", "/v1/contacts", nullptr, token).body["items"];
  // Two entries show that the table survived and that the contact from SetUp was not merged with
  // the new one, although both have the same vx_id. The new one is expected at index 1, after the
  // older.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["name"], sql);
  EXPECT_EQ(list[1]["tags"], Json::array({sql}));
  // An apostrophe is allowed in an address, so it must be stored and returned as sent, unlike the
  // address with spaces and semicolons that registration refuses above.
  Json other = registerAccount("o'brien@example.org");
  EXPECT_EQ(other["user"]["email"], "o'brien@example.org");
}

}  // namespace
}  // namespace vx::server::test
