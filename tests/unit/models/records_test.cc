// SPDX-License-Identifier: GPL-3.0-or-later
// JSON forms of the history, account, log, screen and file-entry records.
#include <gtest/gtest.h>

#include "app/models/connection_log_entry.h"
#include "base/json_read.h"
#include "base/virtual_scheduler.h"
#include "protocol/account/account.h"
#include "protocol/account/session_record.h"
#include "protocol/control/screen_info.h"
#include "protocol/files/remote_file_entry.h"
#include "tests/unit/models/scoped_tz.h"

namespace vx {
namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t k2026 = 1767225600LL * kSecond;  // 2026-01-01T00:00:00Z
constexpr std::int64_t kJuly = 1782907200LL * kSecond;  // 2026-07-01T12:00:00Z

// Members are rebuilt for each test, so every test starts at the same wall time and in the Paris
// zone. The scheduler is open to the tests because one of them advances it; the zone only has to
// exist.
class RecordsTest : public ::testing::Test {
 protected:
  // Wall clock at 2026-01-01T00:00:00Z: "the time of reading".
  ScopedVirtualScheduler sched_;

 private:
  test::ScopedTz tz_{test::kParisTz};
};

SessionRecord sampleRecord() {
  SessionRecord r;
  r.id = "5f0c6c4e-8d3c-4d0e-9a51-0f6e2b1c9a77";
  r.remoteVxId = "123456782";
  r.remoteName = "North office";
  r.direction = SessionDirection::incoming;
  // Local, so that writing has to convert to UTC, and 250 microseconds past the second, so that a
  // loss of precision would show.
  r.startedAt = DateTime::fromMicros(kJuly + 250);  // local
  r.durationS = 754;
  r.transport = Transport::relay;
  return r;
}

TEST_F(RecordsTest, SessionRecordWritesUtcAndReadsBackLocal) {
  const SessionRecord r = sampleRecord();
  // The comparison is with exact text, so the order of the keys counts as well. Paris 14:00 is
  // written as 12:00 with Z, and the direction is shortened to "in".
  EXPECT_EQ(r.toJson().dump(), R"({"id":"5f0c6c4e-8d3c-4d0e-9a51-0f6e2b1c9a77","remote_vx_id":"123456782",)"
                               R"("remote_name":"North office","direction":"in",)"
                               R"("started_at":"2026-07-01T12:00:00.000250Z","duration_s":754,"transport":"relay"})");
  const SessionRecord back = SessionRecord::fromJson(Json::parse(r.toJson().dump()));
  EXPECT_EQ(back, r);
  // The text carried Z, yet the record holds local time: fromJson converts after parsing.
  EXPECT_FALSE(back.startedAt.isUtc());
  SessionRecord out = r;
  out.direction = SessionDirection::outgoing;
  out.transport = Transport::p2p;
  EXPECT_EQ(out.toJson()["direction"], "out");
  EXPECT_EQ(SessionRecord::fromJson(out.toJson()), out);
}

TEST_F(RecordsTest, ARecordedSessionKeepsItsFlagAndFilesLocallyAndTheAccountServiceGetsOnlyTheFlag) {
  SessionRecord r = sampleRecord();
  r.recorded = true;
  r.recordingFiles = {"/home/a/Downloads/vexel-1.mp4", "/home/a/Downloads/vexel-1-2.mp4"};
  const Json j = r.toJson();
  EXPECT_EQ(j.dump().substr(j.dump().find("\"transport\"")),
            R"("transport":"relay","recorded":true,)"
            R"("recording_files":["/home/a/Downloads/vexel-1.mp4","/home/a/Downloads/vexel-1-2.mp4"]})");
  EXPECT_EQ(SessionRecord::fromJson(Json::parse(j.dump())), r);
  const Json sent = r.forAccount().toJson();
  EXPECT_EQ(sent["recorded"], true);
  EXPECT_FALSE(sent.contains("recording_files")) << "local paths stay on this device";
  // Records written before recording existed read as not recorded.
  const SessionRecord old = SessionRecord::fromJson(sampleRecord().toJson());
  EXPECT_FALSE(old.recorded);
  EXPECT_TRUE(old.recordingFiles.empty());
  EXPECT_THROW(SessionRecord::fromJson(Json::parse(R"({"recorded": "yes"})")), JsonDecodeError);
}

TEST_F(RecordsTest, SessionRecordDecodingRules) {
  struct Case {
    const char* json;
    SessionDirection direction;
    Transport transport;
    std::int64_t durationS;
  };
  // Unrecognized strings fall back to outgoing and unknown instead of failing. That includes
  // "incoming", the enum's own name, because only the exact "in" is accepted. Durations are cut
  // toward zero, 12.9 to 12 and -3.7 to -3, and a negative one is not raised to 0.
  const Case cases[] = {
      {R"({})", SessionDirection::outgoing, Transport::unknown, 0},
      {R"({"direction": "in"})", SessionDirection::incoming, Transport::unknown, 0},
      {R"({"direction": "IN"})", SessionDirection::outgoing, Transport::unknown, 0},
      {R"({"direction": "incoming"})", SessionDirection::outgoing, Transport::unknown, 0},
      {R"({"direction": null, "transport": null})", SessionDirection::outgoing, Transport::unknown, 0},
      {R"({"transport": "p2p", "duration_s": 12.9})", SessionDirection::outgoing, Transport::p2p, 12},
      {R"({"transport": "turn"})", SessionDirection::outgoing, Transport::unknown, 0},
      {R"({"transport": "Relay", "duration_s": -3.7})", SessionDirection::outgoing, Transport::unknown, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const SessionRecord r = SessionRecord::fromJson(Json::parse(c.json));
    EXPECT_EQ(r.direction, c.direction);
    EXPECT_EQ(r.transport, c.transport);
    EXPECT_EQ(r.durationS, c.durationS);
  }
  // The fallbacks apply to strings and null only; a value of another type throws. The numeric
  // remote_vx_id is refused too, whereas id below accepts a number and stores its text.
  for (const char* text : {R"({"direction": 1})", R"({"transport": 0})", R"({"duration_s": "60"})",
                           R"({"started_at": 1767225600})", R"({"remote_vx_id": 123456782})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SessionRecord::fromJson(Json::parse(text)), JsonDecodeError);
  }
  EXPECT_EQ(SessionRecord::fromJson(Json::parse(R"({"id": 17})")).id, "17");
}

TEST_F(RecordsTest, MissingOrUnparsableDatesTakeTheTimeOfReading) {
  // Moves the clock off its starting point, so a default taken from the start of the test would
  // not match.
  sched_->advance(std::chrono::seconds(90));
  const DateTime now = DateTime::fromMicros(k2026 + 90 * kSecond);
  EXPECT_EQ(SessionRecord::fromJson(Json::object()).startedAt, now);
  EXPECT_EQ(SessionRecord::fromJson(Json::parse(R"({"started_at": "soon"})")).startedAt, now);
  EXPECT_EQ(ConnectionLogEntry::fromJson(Json::object()).at, now);
  // Month 99 has the right shape but is no date, and it is treated like missing text.
  EXPECT_EQ(ConnectionLogEntry::fromJson(Json::parse(R"({"at": "2026-99-01"})")).at, now);
}

TEST_F(RecordsTest, AccountJsonForm) {
  Account a{"u-7", "ann@example.org", "Ann", true, "en"};
  EXPECT_EQ(a.toJson().dump(), R"({"id":"u-7","email":"ann@example.org","display_name":"Ann",)"
                               R"("totp_enabled":true,"locale":"en"})");
  EXPECT_EQ(Account::fromJson(Json::parse(a.toJson().dump())), a);
  // A numeric id becomes text, and a null locale takes the default "fr", not an empty string.
  const Account d = Account::fromJson(Json::parse(R"({"id": 1234, "locale": null})"));
  EXPECT_EQ(d, (Account{"1234", "", "", false, "fr"}));
  // 1 is not taken for true.
  EXPECT_THROW(Account::fromJson(Json::parse(R"({"totp_enabled": 1})")), JsonDecodeError);
  EXPECT_THROW(Account::fromJson(Json::parse(R"({"email": ["a"]})")), JsonDecodeError);
}

TEST_F(RecordsTest, ConnectionLogEntryWritesLocalTime) {
  // Starts from a UTC instant to show the conversion: midnight UTC is logged as 01:00 without a
  // suffix. SessionRecord does the opposite and writes UTC.
  ConnectionLogEntry e{DateTime::fromMicros(k2026, true), std::string(log_event::accepted), "123456782",
                       "control,files,clipboard"};
  EXPECT_EQ(e.toJson().dump(), R"({"at":"2026-01-01T01:00:00.000","event":"accepted","remote":"123456782",)"
                               R"("detail":"control,files,clipboard"})");
  const ConnectionLogEntry back = ConnectionLogEntry::fromJson(Json::parse(e.toJson().dump()));
  // Compared with the local form, since reading text without an offset gives a local time.
  EXPECT_EQ(back.at, e.at.toLocal());
  EXPECT_EQ(back.event, "accepted");
  EXPECT_EQ(back.detail, e.detail);
  EXPECT_THROW(ConnectionLogEntry::fromJson(Json::parse(R"({"event": 3})")), JsonDecodeError);
}

TEST_F(RecordsTest, ScreenInfoJsonFormKeepsTheSourceOnTheHost) {
  ScreenInfo s{1, "HDMI-1", 1920, 1080, true, "xid:42"};
  EXPECT_EQ(s.toJson().dump(), R"({"index":1,"name":"HDMI-1","width":1920,"height":1080,"primary":true})");
  ScreenInfo expected = s;
  // sourceId is missing from the JSON above, so a decoded screen cannot carry it. The expected
  // value drops it before the comparison.
  expected.sourceId.reset();
  EXPECT_EQ(ScreenInfo::fromJson(Json::parse(s.toJson().dump())), expected);
  // 1919.6 is cut to 1919, not rounded to 1920, and a null height reads as 0.
  EXPECT_EQ(ScreenInfo::fromJson(Json::parse(R"({"width": 1919.6, "height": null})")),
            (ScreenInfo{0, "", 1919, 0, false, std::nullopt}));
  EXPECT_THROW(ScreenInfo::fromJson(Json::parse(R"({"primary": 0})")), JsonDecodeError);
  EXPECT_THROW(ScreenInfo::fromJson(Json::parse(R"({"width": "1920"})")), JsonDecodeError);
}

TEST_F(RecordsTest, RemoteFileEntryJsonForm) {
  // The size is above the 32-bit range, so a narrower integer on the way would change it.
  RemoteFileEntry f{"report.pdf", false, 5000000000LL, DateTime::fromMicros(kJuly, true)};
  EXPECT_EQ(f.toJson().dump(), R"({"name":"report.pdf","dir":false,"size":5000000000,)"
                               R"("mtime":"2026-07-01T14:00:00.000"})");
  RemoteFileEntry expected = f;
  // The mtime text has no offset, so it gives the same instant back only because writer and reader
  // share one time zone here.
  expected.mtime = f.mtime->toLocal();
  EXPECT_EQ(RemoteFileEntry::fromJson(Json::parse(f.toJson().dump())), expected);
  RemoteFileEntry dir{"Documents", true, 0, std::nullopt};
  // A missing mtime is written as an explicit null; the key is not left out.
  EXPECT_EQ(dir.toJson().dump(), R"({"name":"Documents","dir":true,"size":0,"mtime":null})");
  EXPECT_EQ(RemoteFileEntry::fromJson(dir.toJson()), dir);
  // An unreadable mtime stays empty, unlike the dates of sessions and log entries, which take the
  // current time.
  EXPECT_EQ(RemoteFileEntry::fromJson(Json::parse(R"({"size": 12.99, "mtime": "?"})")),
            (RemoteFileEntry{"", false, 12, std::nullopt}));
  EXPECT_THROW(RemoteFileEntry::fromJson(Json::parse(R"({"dir": "true"})")), JsonDecodeError);
}

}  // namespace
}  // namespace vx
