// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/util/formatters.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"

namespace vx {

namespace {

// Turns byte counts, durations and points in time into display text. Sizes and durations are
// worked out in integer arithmetic. Dates go through ICU: formatSkeleton takes the locale's
// pattern from a cache, sets the time zone and formats. relativeDate chooses its wording by
// elapsed time first and by calendar day second, and uses formatSkeleton for clock times and older
// dates. An empty zone ID stands for the default time zone.
constexpr std::int64_t kKi = 1024;
constexpr std::int64_t kMi = kKi * kKi;
constexpr std::int64_t kGi = kMi * kKi;

// value / unit written with `decimals` decimals, rounded half away from zero,
// computed on integers so that no binary fraction shifts a half.
std::string fixedRatio(std::int64_t value, std::int64_t unit, int decimals) {
  // 128 bits leave room for the scaling and doubling below, and for negating the smallest 64-bit
  // value.
  __int128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = value < 0;
  __int128 v = value;
  if (negative) v = -v;
  // Adding half a unit before the truncating division does the rounding. For 1536 / 1024 without
  // decimals, (3072 + 1024) / 2048 is 2.
  const __int128 scaled = (v * scale * 2 + unit) / (2 * static_cast<__int128>(unit));
  const auto whole = static_cast<long long>(scaled / scale);
  const auto frac = static_cast<long long>(scaled % scale);
  // The sign is dropped when the result rounds to zero, so there is no "-0".
  std::string out = (negative && scaled != 0 ? "-" : "") + std::to_string(whole);
  if (decimals > 0) {
    char buf[32];
    // Pads with leading zeros: a fraction of 5 with two decimals must read ".05", not ".5".
    std::snprintf(buf, sizeof buf, ".%0*lld", decimals, frac);
    out += buf;
  }
  return out;
}

std::string twoDigits(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

std::unique_ptr<icu::TimeZone> zoneFor(std::string_view zoneId) {
  if (zoneId.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
  // For an ID it does not recognise, ICU returns its unknown zone, which behaves like GMT, and
  // reports no error.
  return std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), zoneId.size()))));
}

// The CLDR pattern of a skeleton in a locale, cached.
icu::UnicodeString patternFor(const std::string& locale, const std::string& skeleton) {
  // One cache per thread needs no lock. Entries stay until the thread ends, and a failed lookup
  // throws before it is stored.
  thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> cache;
  auto key = std::make_pair(locale, skeleton);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> gen(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("date patterns unavailable: ") + u_errorName(status));
  icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("date pattern failed: ") + u_errorName(status));
  cache.emplace(key, pattern);
  return pattern;
}

struct CivilDate {
  int year;
  int month;
  int day;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

CivilDate civilDate(const icu::TimeZone& zone, std::int64_t millis, int dayOffset = 0) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone, icu::Locale::getRoot(), status));
  cal->setTime(static_cast<UDate>(millis), status);
  // Moves by calendar days, not by 24 hours, so days made shorter or longer by a clock change and
  // month ends come out right.
  if (dayOffset != 0) cal->add(UCAL_DATE, dayOffset, status);
  // Years of the era before year 1 become negative, so equal year numbers of the two eras do not
  // compare as the same date. ICU counts months from 0, which is harmless because these dates are
  // only compared.
  return {cal->get(UCAL_YEAR, status) * (cal->get(UCAL_ERA, status) == 0 ? -1 : 1), cal->get(UCAL_MONTH, status),
          cal->get(UCAL_DATE, status)};
}

}  // namespace

std::string bytesLabel(std::int64_t n) {
  // Negative counts also end here and are written in full.
  if (n < kKi) return std::to_string(n) + " o";
  // The unit is chosen before rounding, so 1048575 is still below kMi and reads "1024 Ko".
  if (n < kMi) return fixedRatio(n, kKi, 0) + " Ko";
  if (n < kGi) return fixedRatio(n, kMi, 1) + " Mo";
  return fixedRatio(n, kGi, 2) + " Go";
}

std::string bytesLabel(const L10n& l10n, std::int64_t n) {
  std::string text = bytesLabel(n);
  // The number holds the only dot in the text, so "1.5 Mo" becomes "1,5 Mo".
  if (l10n.localeName().starts_with("fr")) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string durationLabel(std::chrono::microseconds d) {
  const long long totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  const long long h = totalSeconds / 3600;
  const long long m = (totalSeconds / 60) % 60;
  const long long s = totalSeconds % 60;
  // 3599 seconds give "59:59". From one hour on the seconds are dropped: 3725 seconds give "1h
  // 02".
  if (h < 1) return twoDigits(m) + ":" + twoDigits(s);
  return std::to_string(h) + "h " + twoDigits(m);
}

std::string formatSkeleton(std::string_view locale, std::string_view skeleton, DateTime time, std::string_view zoneId) {
  const std::string loc(locale);
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(patternFor(loc, std::string(skeleton)), icu::Locale(loc.c_str()), status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("date format failed: ") + u_errorName(status));
  // adoptTimeZone() takes ownership, hence the release().
  format.adoptTimeZone(zoneFor(zoneId).release());
  icu::UnicodeString text;
  format.format(static_cast<UDate>(time.millis()), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Date and time are formatted separately and joined by a space, so the joiner is the same in every
// locale.
std::string shortDateTime(const L10n& l10n, DateTime time, std::string_view zoneId) {
  return formatSkeleton(l10n.localeName(), "yMMMd", time, zoneId) + " " +
         formatSkeleton(l10n.localeName(), "Hm", time, zoneId);
}

std::string shortDateTime(const L10n& l10n, DateTime time) { return shortDateTime(l10n, time, {}); }

std::string relativeDate(const L10n& l10n, const std::optional<DateTime>& time, DateTime now, std::string_view zoneId) {
  if (!time) return l10n.text(L10nKey::dateNever);
  const bool fr = l10n.localeName().starts_with("fr");
  const std::int64_t elapsedMicros = now.micros() - time->micros();
  constexpr std::int64_t kMinute = 60'000'000;
  constexpr std::int64_t kHour = 60 * kMinute;
  constexpr std::int64_t kDay = 24 * kHour;
  // A time in the future gives a negative difference and also ends here.
  if (elapsedMicros < kMinute) return l10n.text(L10nKey::dateJustNow);
  if (elapsedMicros < kHour) {
    const auto minutes = std::to_string(elapsedMicros / kMinute);
    return fr ? "il y a " + minutes + " min" : minutes + " min ago";
  }
  const auto zone = zoneFor(zoneId);
  const std::string hhmm = formatSkeleton(l10n.localeName(), "Hm", *time, zoneId);
  const CivilDate day = civilDate(*zone, time->millis());
  // Calendar days in the chosen zone decide, not hours: at 01:00, a time three hours back counts
  // as yesterday. Differences under an hour have already returned, even across midnight.
  if (day == civilDate(*zone, now.millis())) return (fr ? "aujourd'hui " : "today ") + hhmm;
  if (day == civilDate(*zone, now.millis(), -1)) return (fr ? "hier " : "yesterday ") + hhmm;
  if (elapsedMicros < 7 * kDay) {
    const auto days = std::to_string(elapsedMicros / kDay);
    return fr ? "il y a " + days + " jours" : days + " days ago";
  }
  return formatSkeleton(l10n.localeName(), "yMMMd", *time, zoneId);
}

std::string relativeDate(const L10n& l10n, const std::optional<DateTime>& time) {
  return relativeDate(l10n, time, DateTime::now(), {});
}

}  // namespace vx
