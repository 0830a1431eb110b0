// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/date_time.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_read.h"
#include "base/virtual_scheduler.h"
#include "tests/unit/models/scoped_tz.h"

namespace vx {
namespace {

// Instants in these tests count microseconds since the Unix epoch, so second counts are scaled by
// this.
constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t k2026 = 1767225600LL * kSecond;      // 2026-01-01T00:00:00Z
// A summer instant, when Paris is two hours ahead of UTC rather than one, so a fixed offset cannot
// satisfy both constants.
constexpr std::int64_t kJuly2026 = 1782907200LL * kSecond;  // 2026-07-01T12:00:00Z

// Local texts below are written for Paris, so the zone has to be in force before each test body
// starts.
class DateTimeTest : public ::testing::Test {
 private:
  test::ScopedTz tz_{test::kParisTz};
};

// Three fraction digits are always written, and six when the microseconds are not whole
// milliseconds: 123000 gives ".123", 7 gives ".000007". Instants before 1970 borrow from the day
// before, so -1 is the last microsecond of 1969. Years above 9999 get a plus sign and six digits,
// and year 0 exists.
TEST_F(DateTimeTest, WritesUtcWithMillisecondsAndOptionalMicroseconds) {
  struct Case {
    std::int64_t micros;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {k2026, "2026-01-01T00:00:00.000Z"},
      {k2026 + 123000, "2026-01-01T00:00:00.123Z"},
      {k2026 + 123456, "2026-01-01T00:00:00.123456Z"},
      {k2026 + 7, "2026-01-01T00:00:00.000007Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
      {-1000, "1969-12-31T23:59:59.999Z"},
      {1709208000LL * kSecond, "2024-02-29T12:00:00.000Z"},
      {253402300799LL * kSecond + 999999, "9999-12-31T23:59:59.999999Z"},
      {253402300800LL * kSecond, "+010000-01-01T00:00:00.000Z"},
      {-62167219200LL * kSecond, "0000-01-01T00:00:00.000Z"},
      {-62198755200LL * kSecond, "-0001-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTime t = DateTime::fromMicros(c.micros, true);
    EXPECT_EQ(t.toIso8601(), c.text);
    // Each row is read back too, so the table checks writer and parser together.
    EXPECT_EQ(DateTime::parse(c.text), t);
  }
}

// The seconds run from the start of 1900 to the start of 2100. The step of 7777777 seconds is 90
// days, 29 minutes and 37 seconds, so the time of day shifts along with the date.
TEST_F(DateTimeTest, UtcCalendarAgreesWithGLib) {
  // A spread of instants across leap years, centuries and the epoch.
  for (std::int64_t s = -2208988800LL; s < 4102444800LL; s += 7777777) {
    // The loop owns both the GDateTime and the formatted string. EXPECT lets a failed comparison
    // go on to the two release calls; an ASSERT would return before them.
    GDateTime* g = g_date_time_new_from_unix_utc(s);
    gchar* expected = g_date_time_format(g, "%Y-%m-%dT%H:%M:%S.000Z");
    EXPECT_EQ(DateTime::fromMicros(s * kSecond, true).toIso8601(), expected) << s;
    g_free(expected);
    g_date_time_unref(g);
  }
}

TEST_F(DateTimeTest, WritesLocalTimeWithoutOffset) {
  EXPECT_EQ(DateTime::fromMicros(k2026).toIso8601(), "2026-01-01T01:00:00.000");
  EXPECT_EQ(DateTime::fromMicros(kJuly2026 + 250).toIso8601(), "2026-07-01T14:00:00.000250");
  // toLocal and toUtc keep the instant and change only how it is written.
  EXPECT_EQ(DateTime::fromMicros(k2026, true).toLocal().toIso8601(), "2026-01-01T01:00:00.000");
  EXPECT_EQ(DateTime::fromMicros(k2026).toUtc().toIso8601(), "2026-01-01T00:00:00.000Z");
}

// An explicit offset is subtracted and the result is marked UTC, so 19:30 at -04:30 becomes
// midnight of the next day; the offset itself is not kept. Digits past the sixth are cut, not
// rounded: .123456789 gives 123456. A date alone means local midnight, which in January is 23:00
// UTC the day before, hence the 3600 seconds taken off.
TEST_F(DateTimeTest, ReadsDatesAndDateTimesInTheirZones) {
  struct Case {
    const char* text;
    std::int64_t micros;
    bool utc;
  };
  const Case cases[] = {
      {"2026-01-01T00:00:00.000Z", k2026, true},
      {"2026-01-01t00:00:00z", k2026, true},
      {"2026-01-01T02:00:00+02:00", k2026, true},
      {"2026-01-01T02:00:00+0200", k2026, true},
      {"2026-01-01T02:00+02", k2026, true},
      {"2025-12-31T19:30:00-04:30", k2026, true},
      {"2026-01-01 00:00:00 Z", k2026, true},
      {"20260101T000000Z", k2026, true},
      {"2026-01-01T00Z", k2026, true},
      {"2026-01-01T00:00:00.123456789Z", k2026 + 123456, true},
      {"2026-01-01T00:00:00,5Z", k2026 + 500000, true},
      {"2026-01-01T00:00:00.000001Z", k2026 + 1, true},
      // Without offset: local time (Paris, +1 in winter, +2 in summer).
      {"2026-01-01T01:00:00.000", k2026, false},
      {"2026-07-01T14:00:00", kJuly2026, false},
      {"2026-01-01", k2026 - 3600 * kSecond, false},
      {"20260101", k2026 - 3600 * kSecond, false},
      {"2024-02-29T00:00:00Z", 1709164800LL * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = DateTime::parse(c.text);
    // Must stop the test on failure, since the next lines dereference the optional.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->micros(), c.micros);
    EXPECT_EQ(t->isUtc(), c.utc);
  }
}

// Fields out of range are refused, not rolled over: 29 February 2026 does not become 1 March, and
// hour 24 or second 60 is no time. A zone needs a time before it, and text left over at either end
// fails. Year 999999 would need about 3.1e19 microseconds, above the 64-bit limit of about 9.2e18.
TEST_F(DateTimeTest, UnparsableTextIsAbsent) {
  const char* cases[] = {
      "",
      "garbage",
      "2026",
      "2026-01",
      "2026-1-01",
      "2026-13-01",
      "2026-00-10",
      "2026-02-29",
      "2026-04-31",
      "2026-01-01Z",
      "2026-01-01T",
      "2026-01-01T1",
      "2026-01-01T10:",
      "2026-01-01T10:00:",
      "2026-01-01T10:00:00.",
      "2026-01-01T24:00:00",
      "2026-01-01T10:60:00",
      "2026-01-01T10:00:60",
      "2026-01-01T10:00:00+25:00",
      "2026-01-01T10:00:00+02:60",
      "2026-01-01T10:00:00+2",
      "2026-01-01T10:00:00 junk",
      "2026-01-01T10:00:00ZZ",
      " 2026-01-01",
      "+999999-01-01T00:00:00Z",  // beyond 64-bit microseconds
      "-999999-01-01T00:00:00Z",
      "2026-01-01T00:00:00.0000000000000000000000000000000000000000000000000000000001Z",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DateTime::parse(text), std::nullopt);
  }
}

TEST_F(DateTimeTest, TextRoundTripsInBothZones) {
  // The two spring instants are one second apart but read 01:59:59 and 03:00:00 in Paris, so
  // parsing local text has to pick the right offset on each side of the gap.
  const std::int64_t instants[] = {0, -1, k2026, k2026 + 123456, kJuly2026 + 999, kJuly2026 + 999000,
                                   // Just before and after the spring change in Paris (2026-03-29 01:00Z).
                                   1774745999LL * kSecond, 1774746000LL * kSecond,
                                   // An hour after the autumn change (2026-10-25 01:00Z), out of the overlap.
                                   1792889999LL * kSecond + 1, 253402300800LL * kSecond, -62198755200LL * kSecond};
  for (std::int64_t m : instants) {
    for (bool utc : {true, false}) {
      const DateTime t = DateTime::fromMicros(m, utc);
      SCOPED_TRACE(t.toIso8601());
      EXPECT_EQ(DateTime::parse(t.toIso8601()), t);
    }
  }
}

// Plain integer division would cut -1 / 1000 to 0 and put instants on both sides of the epoch in
// the same millisecond. Rounding down gives -1, and -1001 gives -2.
TEST_F(DateTimeTest, MillisRoundTowardNegativeInfinity) {
  EXPECT_EQ(DateTime::fromMicros(1999).millis(), 1);
  EXPECT_EQ(DateTime::fromMicros(-1).millis(), -1);
  EXPECT_EQ(DateTime::fromMicros(-1000).millis(), -1);
  EXPECT_EQ(DateTime::fromMicros(-1001).millis(), -2);
  EXPECT_EQ(DateTime::fromMillis(-5, true).micros(), -5000);
}

TEST_F(DateTimeTest, NowFollowsTheSchedulerClock) {
  // The virtual clock starts at 2026-01-01T00:00:00Z and stands still until advanced, which makes
  // exact comparisons with now() possible.
  ScopedVirtualScheduler sched;
  EXPECT_EQ(DateTime::now(), DateTime::fromMicros(k2026));
  EXPECT_EQ(DateTime::nowUtc(), DateTime::fromMicros(k2026, true));
  sched->advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(DateTime::now().micros(), k2026 + 1500000);
}

TEST_F(DateTimeTest, JsonFieldReading) {
  // Text that is no date, null and a missing key all read as absent. A number throws, even one
  // that would make sense as milliseconds.
  const Json obj = Json::parse(R"({"a": "2026-01-01T00:00:00.000Z", "b": "not a date",
                                   "c": null, "d": 1767225600000})");
  EXPECT_EQ(readDateTime(obj, "a"), DateTime::fromMicros(k2026, true));
  EXPECT_EQ(readDateTime(obj, "b"), std::nullopt);
  EXPECT_EQ(readDateTime(obj, "c"), std::nullopt);
  EXPECT_EQ(readDateTime(obj, "missing"), std::nullopt);
  EXPECT_THROW(readDateTime(obj, "d"), JsonDecodeError);
  // A UTC value is converted to local time before it is written, and an absent one becomes JSON
  // null.
  EXPECT_EQ(localDateTimeJson(DateTime::fromMicros(k2026, true)), "2026-01-01T01:00:00.000");
  EXPECT_TRUE(localDateTimeJson(std::nullopt).is_null());
}

}  // namespace
}  // namespace vx
