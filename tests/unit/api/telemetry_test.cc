// SPDX-License-Identifier: GPL-3.0-or-later
// The usage counters: what is counted, what one upload carries, and that
// failed uploads and the off switch lose or keep counts as they should.
#include "app/services/account/telemetry.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/virtual_scheduler.h"
#include "tests/support/fake_http_transport.h"

namespace vx::test {
namespace {

const std::string kBase = "https://accounts.example.test/v1";

class TelemetryTest : public ::testing::Test {
 protected:
  // An ASSERT inside this helper leaves just the helper, not the calling test, so the tests check
  // the outcome again themselves.
  void flush() {
    auto task = telemetry.flush();
    sched->runPosted();
    ASSERT_TRUE(task.done());
    EXPECT_FALSE(task.failed()) << "flush never raises";
  }

  ScopedVirtualScheduler sched;
  std::shared_ptr<FakeHttpTransport> http = std::make_shared<FakeHttpTransport>();
  // Declared after http because members are initialised in order and this one takes the transport.
  Telemetry telemetry{http, kBase};
};

// Two counts of one name are added up into 2, and a sent counter is removed, so the second flush
// has nothing to send.
TEST_F(TelemetryTest, OneUploadCarriesTheCountsAndNothingElse) {
  telemetry.count("session_requested");
  telemetry.count("incoming_bad_password");
  telemetry.count("session_requested");
  flush();

  ASSERT_EQ(http->requests().size(), 1u);
  const HttpRequest& r = http->requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, kBase + "/telemetry");
  // The full header list is compared: no token goes along that could tie the counts to an account.
  EXPECT_EQ(r.headers, (HttpHeaders{{"Content-Type", "application/json"}}));
  // Compared as text, so an added field would fail the test. The counters stand in the order they
  // were first counted, not by name, and the version macro has to be a string literal to be joined
  // in here.
  EXPECT_EQ(*r.body, R"({"app_version":")" VX_APP_VERSION R"(","platform":"linux","counters":)"
                     R"({"session_requested":2,"incoming_bad_password":1}})");
  EXPECT_TRUE(telemetry.counters().empty());

  flush();
  EXPECT_EQ(http->requests().size(), 1u) << "nothing counted, nothing sent";
}

TEST_F(TelemetryTest, SwitchedOffItNeitherCountsNorSends) {
  telemetry.setEnabled(false);
  telemetry.count("session_hosted");
  // The count is dropped when it is made, not held back for a later upload.
  EXPECT_TRUE(telemetry.counters().empty());
  flush();
  EXPECT_TRUE(http->requests().empty());
}

// Switching off stops counting and sending but discards nothing: the flush while off leaves the
// counter at 1, and the flush after switching on sends it.
TEST_F(TelemetryTest, CountsMadeBeforeSwitchingOffWaitForTheNextFlushWhileOn) {
  telemetry.count("session_hosted");
  telemetry.setEnabled(false);
  flush();
  EXPECT_TRUE(http->requests().empty());
  EXPECT_EQ(telemetry.counters(), (std::map<std::string, std::int64_t>{{"session_hosted", 1}}));
  telemetry.setEnabled(true);
  flush();
  ASSERT_EQ(http->requests().size(), 1u);
  EXPECT_EQ(Json::parse(*http->requests()[0].body)["counters"], Json({{"session_hosted", 1}}));
}

// A failed upload is not repeated. All rounds use one Telemetry, so each has to leave it empty for
// the next.
TEST_F(TelemetryTest, AFailedUploadLosesItsCounts) {
  struct Case {
    const char* name;
    std::function<void(FakeHttpTransport&)> failUpload;
  };
  const Case cases[] = {
      {"network error", [](FakeHttpTransport& h) { h.scriptError(std::make_exception_ptr(NetworkError("down"))); }},
      {"error status", [](FakeHttpTransport& h) { h.script(FakeHttpTransport::raw(503, "", "", "Unavailable")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    telemetry.count("session_failed");
    c.failUpload(*http);
    flush();
    EXPECT_TRUE(telemetry.counters().empty());

    telemetry.count("session_p2p");
    flush();
    // The failed request is recorded too, hence the last one is read. Had the lost count been put
    // back, "session_failed" would appear beside "session_p2p".
    EXPECT_EQ(Json::parse(*http->requests().back().body)["counters"], Json({{"session_p2p", 1}}));
  }
}

}  // namespace
}  // namespace vx::test
