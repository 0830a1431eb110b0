// SPDX-License-Identifier: GPL-3.0-or-later
// One account flooding its history against the real server: its writes are
// refused past the write rate, its history stays at its bound, its reads
// come in pages, and a device elsewhere registers and pings meanwhile.
#include <gtest/gtest.h>

#include "tests/integration/server/raw_connection.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/server_process.h"

namespace vx::test {
namespace {

// Sends numbered session records from one loopback address over a fresh connection each time and
// counts the answers by status, while a second device keeps its WebSocket open. The history is
// then read back page by page with the same account token. The index makes each record's id
// distinct, so the writes count as separate entries.
Json record(int i) {
  return Json{{"id", "s-" + std::to_string(i)},
              {"remote_vx_id", "123456782"},
              {"remote_name", "desk"},
              {"direction", "in"},
              {"started_at", "2026-01-01T10:00:00.000Z"},
              {"duration_s", i},
              {"transport", "p2p"}};
}

TEST(AccountBounds, AHistoryFloodIsCappedAndRateLimitedWhileOthersAreServed) {
  TempDir dir;
  ServerProcess server;
  // The limits are nested so that 100 writes pass each of them: 25 per page is below 40 kept,
  // which is below 60 writes.
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--write-rate=60", "--history-records=40", "--page-items=25"}));
  const int port = portOf(server.baseUrl());
  std::string answer;
  const Json account{{"email", "ann@example.org"}, {"password", "correct horse"}, {"locale", "en"}};
  ASSERT_EQ(RawConnection("127.0.0.2", port).post("/v1/auth/register", account.dump(), &answer), 200);
  const std::string token = Json::parse(answer)["access_token"];

  Device bystander;
  bystander.join(server.signalingUrl());
  int stored = 0;
  int limited = 0;
  for (int i = 0; i < 100; ++i) {
    const int status = RawConnection("127.0.0.2", port).post("/v1/sessions", record(i).dump(), nullptr, token);
    stored += status == 201 ? 1 : 0;
    limited += status == 429 ? 1 : 0;
  }
  // Floors rather than exact counts: together they leave 10 of the 100 answers open, for writes
  // admitted as the allowance refills during the loop.
  EXPECT_GE(stored, 60);
  EXPECT_GE(limited, 30);
  // Rules out a third kind of answer, such as a dropped connection.
  EXPECT_EQ(stored + limited, 100);
  EXPECT_TRUE(bystander.ws->roundTrip());

  ASSERT_EQ(RawConnection("127.0.0.2", port).request("GET", "/v1/sessions", "", &answer, token), 200);
  const Json first = Json::parse(answer);
  EXPECT_EQ(first["items"].size(), 25u);
  // The offset of the first record not yet sent; the second page then holds 40 - 25 = 15 and,
  // being the last, names no further offset.
  EXPECT_EQ(first["next_offset"], 25);
  ASSERT_EQ(RawConnection("127.0.0.2", port).request("GET", "/v1/sessions?offset=25", "", &answer, token), 200);
  EXPECT_EQ(Json::parse(answer)["items"].size(), 15u) << "40 kept in all";
  EXPECT_FALSE(Json::parse(answer).contains("next_offset"));
  EXPECT_TRUE(bystander.ws->roundTrip());
}

}  // namespace
}  // namespace vx::test
