// SPDX-License-Identifier: GPL-3.0-or-later
// The shared formatters: sizes, durations, relative dates and short date-times
// in both languages, with the clock and the time zone fixed by the test.
#include "app/ui/util/formatters.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/l10n/app_localizations_en.h"
#include "app/l10n/app_localizations_fr.h"

namespace vx {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Holds the text formatters to exact strings, with inputs placed where a unit, a rounding or a
// calendar day changes. Instants are built from ISO text by utc(), and relativeDate is handed its
// reference time and its zone, so the expected texts do not depend on when or where the tests run.
// The language object passed in decides the wording, the date layout and the decimal sign. The
// tables are looped over, and a failing row prints its input.
DateTime utc(const char* iso) { return DateTime::parse(iso).value(); }

TEST(BytesLabel, UsesBinaryUnitsWithTheirDecimals) {
  struct Case {
    std::int64_t n;
    const char* text;
  };
  // The unit is chosen from the raw count and rounding comes after: 1048575 is one byte short of 1
  // Mo, so it stays in Ko and rounds up to 1024. Ko rows have no decimals, Mo rows one and Go rows
  // two. Halves go away from zero: 1536 / 1024 = 1.5 reads 2. Nothing larger than Go takes over,
  // so the top value reads 2^33 Go.
  const Case cases[] = {
      {0, "0 o"},
      {1023, "1023 o"},
      {1024, "1 Ko"},
      {1535, "1 Ko"},
      {1536, "2 Ko"},
      {1048575, "1024 Ko"},
      {1048576, "1.0 Mo"},
      {1310720, "1.3 Mo"},  // exactly 1.25: half away from zero
      {5242880, "5.0 Mo"},
      {1073741823, "1024.0 Mo"},
      {1073741824, "1.00 Go"},
      {1610612736, "1.50 Go"},
      {1079110533, "1.00 Go"},  // just under 1.005
      {1079110534, "1.01 Go"},  // just over 1.005
      {std::numeric_limits<std::int64_t>::max(), "8589934592.00 Go"},
      {-5, "-5 o"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesLabel(c.n), c.text) << c.n;
}

TEST(BytesLabel, FrenchWritesADecimalComma) {
  const L10n& en = L10nEn::instance();
  const L10n& fr = L10nFr::instance();
  struct Case {
    std::int64_t n;
    const char* english;
    const char* french;
  };
  // Rows in bytes and Ko carry no decimals and so read the same in both languages; the sign
  // differs from Mo upwards, as in 62914560 = 60 * 1048576.
  const Case cases[] = {{1023, "1023 o", "1023 o"},
                        {2048, "2 Ko", "2 Ko"},
                        {62914560, "60.0 Mo", "60,0 Mo"},
                        {1610612736, "1.50 Go", "1,50 Go"}};
  for (const auto& c : cases) {
    EXPECT_EQ(bytesLabel(en, c.n), c.english) << c.n;
    EXPECT_EQ(bytesLabel(fr, c.n), c.french) << c.n;
  }
}

TEST(DurationLabel, ShowsMinutesAndSecondsThenHoursAndMinutes) {
  struct Case {
    std::chrono::microseconds d;
    const char* text;
  };
  // Fractions of a second are cut, not rounded: 3'599'999'999 microseconds is one short of an hour
  // and must stay 59:59. From one hour on the seconds are dropped, so 3725 s, which is 1 h 2 min 5
  // s, reads 1h 02. Hours are not folded into days.
  const Case cases[] = {
      {seconds(0), "00:00"},
      {seconds(5), "00:05"},
      {seconds(65), "01:05"},
      {minutes(59) + seconds(59), "59:59"},
      {std::chrono::microseconds(3'599'999'999), "59:59"},
      {hours(1), "1h 00"},
      {seconds(3725), "1h 02"},
      {hours(10) + minutes(7) + seconds(59), "10h 07"},
      {hours(100), "100h 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(durationLabel(c.d), c.text) << c.d.count();
}

struct RelativeCase {
  const char* label;
  std::optional<DateTime> t;
  const char* en;
  const char* fr;
};

TEST(RelativeDate, NamesTheElapsedTimeInBothLanguages) {
  const DateTime now = utc("2026-03-18T12:00:00Z");
  // Counts back from now, so a negative duration gives a time in the future, as the 30 s ahead row
  // needs.
  auto ago = [&](std::chrono::microseconds d) { return std::optional<DateTime>(now.plusMicros(-d.count())); };
  // Rules take over from one another as the age grows: whole minutes below an hour, calendar dates
  // for today and yesterday, then whole 24 h periods until 7 days. 36 h back is 17 March 00:00,
  // still yesterday; one minute more lands on 16 March, and 36 h 1 min holds one whole period,
  // hence 1 days ago.
  const RelativeCase cases[] = {
      {"none", std::nullopt, "never", "jamais"},
      {"30 s ahead", ago(-seconds(30)), "just now", "à l'instant"},
      {"same instant", ago(seconds(0)), "just now", "à l'instant"},
      {"59 s", ago(seconds(59)), "just now", "à l'instant"},
      {"1 min", ago(minutes(1)), "1 min ago", "il y a 1 min"},
      {"59 min 59 s", ago(minutes(59) + seconds(59)), "59 min ago", "il y a 59 min"},
      {"1 h", ago(hours(1)), "today 11:00", "aujourd'hui 11:00"},
      {"midnight today", ago(hours(12)), "today 00:00", "aujourd'hui 00:00"},
      {"just before midnight", ago(hours(12) + seconds(1)), "yesterday 23:59", "hier 23:59"},
      {"yesterday midnight", ago(hours(36)), "yesterday 00:00", "hier 00:00"},
      {"two dates back, under 48 h", ago(hours(36) + minutes(1)), "1 days ago", "il y a 1 jours"},
      {"three dates back", ago(hours(50)), "2 days ago", "il y a 2 jours"},
      {"just under 7 days", ago(hours(7 * 24) - seconds(1)), "6 days ago", "il y a 6 jours"},
      {"7 days", ago(hours(7 * 24)), "Mar 11, 2026", "11 mars 2026"},
      {"last year", utc("2025-01-05T08:00:00Z"), "Jan 5, 2025", "5 janv. 2025"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relativeDate(L10nEn::instance(), c.t, now, "UTC"), c.en) << c.label;
    EXPECT_EQ(relativeDate(L10nFr::instance(), c.t, now, "UTC"), c.fr) << c.label;
  }
}

TEST(RelativeDate, ComparesCalendarDatesInTheGivenZone) {
  const DateTime now = utc("2026-03-18T12:00:00Z");
  const DateTime t = utc("2026-03-17T23:30:00Z");  // 00:30 on the 18th in Paris
  // The age is 12 h 30 min in each call; the zone alone moves the day boundary. New York is four
  // hours behind UTC on this date, which puts t at 19:30 on the 17th.
  EXPECT_EQ(relativeDate(L10nEn::instance(), t, now, "Europe/Paris"), "today 00:30");
  EXPECT_EQ(relativeDate(L10nEn::instance(), t, now, "UTC"), "yesterday 23:30");
  EXPECT_EQ(relativeDate(L10nFr::instance(), t, now, "America/New_York"), "hier 19:30");
}

TEST(ShortDateTime, JoinsTheLocaleDateAndThe24HourTime) {
  struct Case {
    const char* t;
    const char* zone;
    const char* en;
    const char* fr;
  };
  // Paris enters summer time on 29 March 2026, so 14:05 UTC is 16:05 that day but 15:05 the day
  // before: the offset has to come from the date being shown. The New York row crosses midnight
  // backwards and takes the year with it.
  const Case cases[] = {
      {"2026-03-29T14:05:00Z", "UTC", "Mar 29, 2026 14:05", "29 mars 2026 14:05"},
      {"2026-03-29T14:05:00Z", "Europe/Paris", "Mar 29, 2026 16:05", "29 mars 2026 16:05"},
      {"2026-03-28T14:05:00Z", "Europe/Paris", "Mar 28, 2026 15:05", "28 mars 2026 15:05"},
      {"2025-12-31T23:59:59Z", "UTC", "Dec 31, 2025 23:59", "31 déc. 2025 23:59"},
      {"2026-01-01T00:00:00Z", "America/New_York", "Dec 31, 2025 19:00", "31 déc. 2025 19:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortDateTime(L10nEn::instance(), utc(c.t), c.zone), c.en) << c.t << " " << c.zone;
    EXPECT_EQ(shortDateTime(L10nFr::instance(), utc(c.t), c.zone), c.fr) << c.t << " " << c.zone;
  }
}

}  // namespace
}  // namespace vx
