// SPDX-License-Identifier: GPL-3.0-or-later
// What an account keeps, through the real router: contacts, session
// records, access lists, linked devices and their trusted mark, and the
// anonymous usage totals. Each account sees only its own.
#include "base/scheduler.h"
#include "server/accounts/totp.h"
#include "tests/unit/server/account_service_fixture.h"

namespace vx::server::test {
namespace {

// Exercises the stored data of an account from the outside: requests go in through the fixture's
// call helper, and results are read back through the routes, the accounts store or the fixture's
// list of changed device ids. The first fixture registers two accounts, so that most tests can
// check what one sees of the other's data. The second shrinks the limits until a handful of
// requests reaches them. Time comes from the fixture's scheduler, which tests advance to reach a
// new day, a new TOTP code or a refilled write allowance.
class AccountDataTest : public AccountServiceFixture {
 protected:
  void SetUp() override {
    ann = registerAccount("ann@example.org")["access_token"];
    bob = registerAccount("bob@example.org")["access_token"];
  }
  // Setup hands out a secret, and confirming with the code for the current second switches the
  // second factor on. An ASSERT here returns only from this helper, so the calling test carries on
  // and fails at its next check.
  void enableTotp(const std::string& token) {
    const std::string secret = call("POST", "/v1/auth/totp/setup", Json::object(), token).body["secret"];
    ASSERT_EQ(call("POST", "/v1/auth/totp/confirm", Json{{"code", Totp::codeAt(secret, nowWallMillis() / 1000)}}, token)
                  .status,
              200);
  }
  std::string ann;
  std::string bob;
};

TEST_F(AccountDataTest, ContactsRoundTripWithServiceIdsAndStayPrivate) {
  Answer created = call("POST", "/v1/contacts",
                        Json{{"id", "client-chosen"},
                             {"vx_id", "123456782"},
                             {"name", "North office"},
                             {"tags", {"hq"}},
                             {"trusted", true},
                             {"last_connected", nullptr},
                             {"platform", "linux"}},
                        ann);
  ASSERT_EQ(created.status, 201) << created.raw.body;
  const std::string id = created.body["id"];
  // The id sent by the client is ignored at creation, and again in the patch below, so a client
  // cannot choose or change it.
  EXPECT_NE(id, "client-chosen");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(created.body["name"], "North office");

  Answer patched = call("PATCH", "/v1/contacts/" + id, Json{{"name", "Front desk"}, {"id", "other"}}, ann);
  ASSERT_EQ(patched.status, 200) << patched.raw.body;
  EXPECT_EQ(patched.body["id"], id);
  EXPECT_EQ(patched.body["name"], "Front desk");
  EXPECT_EQ(patched.body["tags"], Json::array({"hq"})) << "keys not sent are kept";

  Json list = call("GET", "/v1/contacts", nullptr, ann).body;
  ASSERT_EQ(list["items"].size(), 1u);
  // Comparing whole objects shows that the patch was stored and that both routes describe a
  // contact in the same way.
  EXPECT_EQ(list["items"][0], patched.body);
  EXPECT_EQ(call("GET", "/v1/contacts", nullptr, bob).body["items"], Json::array());
  // Another account's contact answers 404, just like an id that does not exist, so the reply does
  // not reveal that the contact is there.
  EXPECT_EQ(call("PATCH", "/v1/contacts/" + id, Json{{"name", "mine"}}, bob).status, 404);
  EXPECT_EQ(call("DELETE", "/v1/contacts/" + id, nullptr, bob).status, 404);
  EXPECT_EQ(call("DELETE", "/v1/contacts/" + id, nullptr, ann).status, 204);
  EXPECT_EQ(call("GET", "/v1/contacts", nullptr, ann).body["items"], Json::array());
  EXPECT_EQ(call("DELETE", "/v1/contacts/" + id, nullptr, ann).status, 404);
}

TEST_F(AccountDataTest, SessionRecordsAreKeptOnceNewestFirst) {
  const Json first{{"id", "s-1"},
                   {"remote_vx_id", "123456782"},
                   {"remote_name", "desk"},
                   {"direction", "in"},
                   {"started_at", "2026-01-01T10:00:00.000Z"},
                   {"duration_s", 61},
                   {"transport", "p2p"}};
  // Differs in id, start time and transport. The id comes from the client and is kept, unlike a
  // contact's, which is how a repeated report can be recognised.
  Json second = first;
  second["id"] = "s-2";
  second["started_at"] = "2026-01-02T10:00:00.000Z";
  second["transport"] = "relay";
  EXPECT_EQ(call("POST", "/v1/sessions", first, ann).status, 201);
  EXPECT_EQ(call("POST", "/v1/sessions", second, ann).status, 201);
  // The repeat answers 200 instead of 201 and adds no row, so a client unsure whether its report
  // arrived can send it again.
  EXPECT_EQ(call("POST", "/v1/sessions", first, ann).status, 200) << "a repeated report is acknowledged";
  Json items = call("GET", "/v1/sessions", nullptr, ann).body["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], "s-2");
  // The record comes back equal to what was sent, with no field added, dropped or rewritten.
  EXPECT_EQ(items[1], first);
  EXPECT_EQ(call("GET", "/v1/sessions", nullptr, bob).body["items"], Json::array());
}

TEST_F(AccountDataTest, AccessListsAreReplacedWhole) {
  Answer put = call("PUT", "/v1/blocklist", Json{{"allow", {"123456782"}}, {"block", Json::array()}}, ann);
  EXPECT_EQ(put.status, 200);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(put.body, (Json{{"allow", {"123456782"}}, {"block", Json::array()}}));
  // The same id moves from allow to block. Had the lists been merged, it would afterwards stand in
  // both.
  call("PUT", "/v1/blocklist", Json{{"allow", Json::array()}, {"block", {"123456782"}}}, ann);
  EXPECT_EQ(call("GET", "/v1/blocklist", nullptr, ann).body,
            (Json{{"allow", Json::array()}, {"block", {"123456782"}}}));
  EXPECT_EQ(call("GET", "/v1/blocklist", nullptr, bob).body,
            (Json{{"allow", Json::array()}, {"block", Json::array()}}));
}

// Follows one device through linking, trust, a change of owner and removal. The changed list shows
// which steps were reported as a change to the device, so it is compared whole and cleared before
// the later steps.
TEST_F(AccountDataTest, DeviceLinkingNeedsTheDeviceTokenAndTrustNeedsTwoFactor) {
  const std::string token = addDevice("123456782", "office pc");
  EXPECT_EQ(call("POST", "/v1/devices", Json{{"device_token", "not-a-token"}}, ann).code(), "invalid_device_token");
  EXPECT_EQ(call("PATCH", "/v1/devices/123456782", Json{{"trusted", true}}, ann).code(), "account_required");
  // Neither refused request may report a change.
  EXPECT_TRUE(changed.empty());

  Answer linked = call("POST", "/v1/devices", Json{{"device_token", token}, {"fingerprint", "fp"}}, ann);
  ASSERT_EQ(linked.status, 200) << linked.raw.body;
  EXPECT_EQ(changed, std::vector<std::string>{"123456782"});
  EXPECT_EQ(call("POST", "/v1/devices", Json{{"device_token", token}}, ann).status, 200);
  EXPECT_EQ(changed.size(), 1u) << "linking again changes nothing";

  Json items = call("GET", "/v1/devices", nullptr, ann).body["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["vx_id"], "123456782");
  EXPECT_EQ(items[0]["name"], "office pc");
  EXPECT_EQ(items[0]["platform"], "linux");
  EXPECT_EQ(items[0]["trusted"], false);
  EXPECT_TRUE(items[0]["linked_at"].is_string());

  Answer noTotp = call("PATCH", "/v1/devices/123456782", Json{{"trusted", true}}, ann);
  EXPECT_EQ(noTotp.status, 403);
  EXPECT_EQ(noTotp.code(), "totp_required");
  // Only raising trust asks for the second factor; the same request with false succeeds while TOTP
  // is still off.
  EXPECT_EQ(call("PATCH", "/v1/devices/123456782", Json{{"trusted", false}}, ann).status, 200)
      << "distrusting needs no second factor";
  // Bob has no second factor either, yet he gets account_required and not totp_required, so
  // ownership is checked first.
  EXPECT_EQ(call("PATCH", "/v1/devices/123456782", Json{{"trusted", true}}, bob).code(), "account_required");

  enableTotp(ann);
  changed.clear();
  Answer trusted = call("PATCH", "/v1/devices/123456782", Json{{"trusted", true}}, ann);
  ASSERT_EQ(trusted.status, 200);
  EXPECT_EQ(trusted.body["trusted"], true);
  EXPECT_EQ(changed, std::vector<std::string>{"123456782"});

  // Bob proves he holds the device too: it moves to his account, untrusted.
  ASSERT_EQ(call("POST", "/v1/devices", Json{{"device_token", token}}, bob).status, 200);
  // A device belongs to one account at a time, so Bob's link takes it from Ann. The trusted mark
  // she set does not travel with it.
  EXPECT_EQ(call("GET", "/v1/devices", nullptr, ann).body["items"], Json::array());
  EXPECT_EQ(call("GET", "/v1/devices", nullptr, bob).body["items"][0]["trusted"], false);
  changed.clear();
  // Ann lost the device, so her delete is refused. The single entry expected in changed below
  // shows that only Bob's delete was reported.
  EXPECT_EQ(call("DELETE", "/v1/devices/123456782", nullptr, ann).code(), "account_required");
  EXPECT_EQ(call("DELETE", "/v1/devices/123456782", nullptr, bob).status, 204);
  EXPECT_EQ(changed, std::vector<std::string>{"123456782"});
}

// A trusted mark may exist only while the account has a second factor, so disabling TOTP has to
// clear it and report the device as changed.
TEST_F(AccountDataTest, TurningTwoFactorOffDropsEveryTrustedMark) {
  const std::string token = addDevice("123456782");
  ASSERT_EQ(call("POST", "/v1/devices", Json{{"device_token", token}}, ann).status, 200);
  const std::string secret = call("POST", "/v1/auth/totp/setup", Json::object(), ann).body["secret"];
  ASSERT_EQ(
      call("POST", "/v1/auth/totp/confirm", Json{{"code", Totp::codeAt(secret, nowWallMillis() / 1000)}}, ann).status,
      200);
  ASSERT_EQ(call("PATCH", "/v1/devices/123456782", Json{{"trusted", true}}, ann).status, 200);
  // TOTP codes commonly change every 30 seconds, so this step lets the disable request carry a new
  // code instead of the one already used to confirm.
  sched->advance(std::chrono::seconds(30));
  changed.clear();
  ASSERT_EQ(
      call("POST", "/v1/auth/totp/disable", Json{{"code", Totp::codeAt(secret, nowWallMillis() / 1000)}}, ann).status,
      200);
  EXPECT_EQ(changed, std::vector<std::string>{"123456782"});
  // Read from the store directly, because the mark must be gone from the saved link. The link
  // itself stays; only its trust is lost.
  EXPECT_FALSE(accounts.findDeviceLink("123456782")->trusted);
}

TEST_F(AccountDataTest, TelemetryAddsToTodaysTotalsWithoutIdentifiers) {
  const Json flush{{"app_version", "1.0.0"},
                   {"platform", "linux"},
                   {"counters", {{"session_requested", 2}, {"incoming_bad_password", 1}}}};
  // No token is passed: telemetry is accepted without an account.
  EXPECT_EQ(call("POST", "/v1/telemetry", flush).status, 204);
  // Adds to the day's total instead of replacing it: 2 from the first report and 3 from this one
  // make 5.
  EXPECT_EQ(call("POST", "/v1/telemetry", Json{{"counters", {{"session_requested", 3}}}}).status, 204);
  // The virtual clock starts on 2026-01-01 (UTC).
  EXPECT_EQ(accounts.usageTotal("2026-01-01", "session_requested"), 5);
  EXPECT_EQ(accounts.usageTotal("2026-01-01", "incoming_bad_password"), 1);
  sched->advance(std::chrono::hours(24));
  EXPECT_EQ(call("POST", "/v1/telemetry", Json{{"counters", {{"session_requested", 1}}}}).status, 204);
  EXPECT_EQ(accounts.usageTotal("2026-01-02", "session_requested"), 1);
  // One row per day and counter, however many reports arrive: two counters on the first day and
  // one on the second make three.
  EXPECT_EQ(rowCount("usage_daily"), 3u);
}

TEST_F(AccountDataTest, RegistrationsPerAddressAreRateLimited) {
  AccountLimits limits = defaultLimits();
  // Set before build, which puts the lowered limit into effect; the loop then uses up its three
  // registrations and the next one is refused.
  limits.registrationsPerAddressPerHour = 3;
  build(limits);
  for (int i = 0; i < 3; ++i) registerAccount("user" + std::to_string(i) + "@example.org");
  Answer a = call("POST", "/v1/auth/register", Json{{"email", "more@example.org"}, {"password", "12345678"}});
  EXPECT_EQ(a.status, 429);
  EXPECT_EQ(a.code(), "rate_limited");
  EXPECT_GT(a.body["retry_after"].get<int>(), 0);
  // The wait is given twice, in the Retry-After header and in the body, and both must name the
  // same number of seconds.
  bool header = false;
  for (const auto& [name, value] : a.raw.headers)
    header |= name == "Retry-After" && value == std::to_string(a.body["retry_after"].get<int>());
  EXPECT_TRUE(header);
}

// An account is bounded: its history keeps the newest records, each read
// answers one page (all of it up to the page size, as before, then
// "next_offset"), and its writes have a rate.
class AccountBoundsTest : public AccountServiceFixture {
 protected:
  // The limits go to the base constructor, which runs before this class's own part exists; that is
  // why limits() is static.
  AccountBoundsTest() : AccountServiceFixture(limits()) {}
  static AccountLimits limits() {
    AccountLimits l = defaultLimits();
    // Five records against pages of three means that a full history takes two pages, the second
    // one partly filled.
    l.maxSessionRecords = 5;
    l.maxPageItems = 3;
    l.writesPerAccountPerMinute = 20;
    return l;
  }
  // The day sets both the id and the start time, so 7 gives s-7 at 2026-01-07T10:00:00.000Z. The
  // leading zero keeps the date valid and in order as text. Using a day twice for one account
  // would be a repeated report, not a new record.
  static Json record(int day) {
    return Json{{"id", "s-" + std::to_string(day)},
                {"remote_vx_id", "123456782"},
                {"remote_name", "desk"},
                {"direction", "in"},
                {"started_at", "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00.000Z"},
                {"duration_s", 1},
                {"transport", "p2p"}};
  }
  static std::vector<std::string> ids(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& item : answer["items"]) out.push_back(item["id"]);
    return out;
  }
};

TEST_F(AccountBoundsTest, HistoryKeepsTheNewestRecordsAndReadsComeInPages) {
  const std::string ann = registerAccount("ann@example.org")["access_token"];
  // The order is shuffled to tell start time from arrival. The first five fill the history with 1,
  // 2, 3, 7 and 8; then 5 pushes out 1, and 6 pushes out 2. Dropping by arrival would have removed
  // 3 and 1 instead.
  for (int day : {3, 1, 8, 2, 7, 5, 6}) ASSERT_EQ(call("POST", "/v1/sessions", record(day), ann).status, 201) << day;
  const Answer first = call("GET", "/v1/sessions", nullptr, ann);
  EXPECT_EQ(ids(first.body), (std::vector<std::string>{"s-8", "s-7", "s-6"}));
  // The offset to ask for next: three items were returned starting at 0.
  EXPECT_EQ(first.body["next_offset"], 3);
  const Answer rest = call("GET", "/v1/sessions?offset=3", nullptr, ann);
  EXPECT_EQ(ids(rest.body), (std::vector<std::string>{"s-5", "s-3"})) << "the two oldest were dropped";
  // This page ends at the fifth and last record, so leaving next_offset out tells a client to
  // stop.
  EXPECT_FALSE(rest.body.contains("next_offset"));
  EXPECT_EQ(ids(call("GET", "/v1/sessions?limit=1&offset=1", nullptr, ann).body), std::vector<std::string>{"s-7"});
  // A limit above the page size is quietly cut to three, whereas the negative, non-numeric and
  // enormous values below are refused.
  EXPECT_EQ(ids(call("GET", "/v1/sessions?limit=100", nullptr, ann).body).size(), 3u) << "never more than a page";
  for (const char* bad : {"?limit=-1", "?offset=x", "?limit=99999999999"})
    EXPECT_EQ(call("GET", std::string("/v1/sessions") + bad, nullptr, ann).code(), "bad_request") << bad;

  // With the seven sessions above, this makes eleven writes, still within the twenty a minute this
  // fixture allows. Contacts are listed oldest first, so c3 is the one left for the second page.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(call("POST", "/v1/contacts", Json{{"vx_id", "123456782"}, {"name", "c" + std::to_string(i)}}, ann).status,
              201);
  const Answer contacts = call("GET", "/v1/contacts", nullptr, ann);
  EXPECT_EQ(contacts.body["items"].size(), 3u);
  EXPECT_EQ(contacts.body["next_offset"], 3);
  EXPECT_EQ(call("GET", "/v1/contacts?offset=3", nullptr, ann).body["items"][0]["name"], "c3");
}

TEST_F(AccountBoundsTest, WritesOfOneAccountAreRateLimitedAndOthersAreNot) {
  const std::string ann = registerAccount("ann@example.org")["access_token"];
  const std::string bob = registerAccount("bob@example.org")["access_token"];
  int accepted = 0;
  Answer limited;
  // Stops at the first refusal, with 25 as a bound in case none comes. Each record is newer than
  // those before it, so the cap of five stored records does not get in the way and only the rate
  // can stop the loop.
  for (int i = 1; i <= 25 && limited.status != 429; ++i) {
    limited = call("POST", "/v1/sessions", record(i), ann);
    if (limited.status == 201) ++accepted;
  }
  EXPECT_EQ(accepted, 20);
  EXPECT_EQ(limited.code(), "rate_limited");
  EXPECT_GE(limited.body["retry_after"].get<int>(), 1);
  // The allowance belongs to the account and not to a route, so session reports that used it up
  // also block a change of the access lists.
  EXPECT_EQ(call("PUT", "/v1/blocklist", Json{{"allow", Json::array()}, {"block", Json::array()}}, ann).code(),
            "rate_limited");
  EXPECT_EQ(call("POST", "/v1/sessions", record(1), bob).status, 201);
  EXPECT_EQ(call("GET", "/v1/sessions", nullptr, ann).status, 200) << "reads are not writes";
  // Twenty writes a minute is one every three seconds, so this wait earns back a single write
  // without the full minute passing. Day 26 has not been used before, so the answer is 201 and not
  // the 200 of a repeat.
  sched->advance(std::chrono::seconds(3));
  EXPECT_EQ(call("POST", "/v1/sessions", record(26), ann).status, 201);
}

}  // namespace
}  // namespace vx::server::test
