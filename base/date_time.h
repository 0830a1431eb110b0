// SPDX-License-Identifier: GPL-3.0-or-later
// DateTime: an instant with microsecond precision plus the zone it is shown
// in, either UTC or the process's local time zone (the TZ rules of the C
// library). The instant is the number of microseconds since
// 1970-01-01T00:00:00Z; the zone only changes how the value is written and
// never which instant it names. Two values are equal when both the instant
// and the zone are equal; compare micros() to order instants.
//
// Text form (toIso8601): ISO 8601 extended, "2026-03-29T14:05:09.123" with a
// three-digit fraction, three more digits when the microseconds are not zero
// ("...09.123456"), "Z" appended for UTC and no offset for local time. Years
// outside -9999..9999 are written with a sign and six digits
// ("+012345-01-01T...").
//
// Reading (parse) accepts ISO 8601 dates and date-times in extended or basic
// form: "2026-03-29", "20260329", "2026-03-29T14:05", "2026-03-29 14:05:09,5",
// "2026-03-29T14:05:09.123456789Z" (digits beyond the microsecond are
// dropped), offsets "Z", "+02", "+0200", "+02:00". A value with "Z" or an
// offset reads as UTC; one without reads as local time (a date alone is local
// midnight). A local time that falls in a daylight-saving gap or overlap is
// resolved by the C library's mktime. Out-of-range fields (month 13, Feb 30,
// hour 24, second 60) make the text unparsable, which callers treat as absent.
//
// Immutable value; any thread (local conversions use the C library's time
// zone state, set once per process).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vx {

class DateTime {
 public:
  // The Unix epoch, in local time.
  constexpr DateTime() = default;

  static constexpr DateTime fromMicros(std::int64_t microsSinceEpoch, bool utc = false) {
    return DateTime(microsSinceEpoch, utc);
  }
  static constexpr DateTime fromMillis(std::int64_t millisSinceEpoch, bool utc = false) {
    return DateTime(millisSinceEpoch * 1000, utc);
  }
  // The current wall-clock time of the current scheduler, local or UTC.
  static DateTime now();
  static DateTime nowUtc();

  // Reads ISO 8601 text as described above; nullopt when unparsable.
  static std::optional<DateTime> parse(std::string_view text);

  constexpr std::int64_t micros() const { return micros_; }
  // Milliseconds since the epoch, rounded toward negative infinity.
  constexpr std::int64_t millis() const { return micros_ >= 0 ? micros_ / 1000 : -((-(micros_ + 1)) / 1000) - 1; }
  constexpr bool isUtc() const { return utc_; }

  constexpr DateTime toUtc() const { return DateTime(micros_, true); }
  constexpr DateTime toLocal() const { return DateTime(micros_, false); }
  constexpr DateTime plusMicros(std::int64_t d) const { return DateTime(micros_ + d, utc_); }

  std::string toIso8601() const;

  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

 private:
  constexpr DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

  std::int64_t micros_ = 0;
  bool utc_ = false;
};

// The date-time under `key` of a JSON object: absent, null or unparsable
// text gives nullopt; a value that is not a string throws JsonDecodeError.
std::optional<DateTime> readDateTime(const Json& obj, std::string_view key);

// Local date-time text, or null when there is no value.
Json localDateTimeJson(const std::optional<DateTime>& value);

}  // namespace vx
