// SPDX-License-Identifier: GPL-3.0-or-later
// The shared text forms for sizes, durations and dates. Sizes and durations
// are the same in both languages; dates use the CLDR patterns of the
// language's locale name ("en" or "fr") for the skeletons "yMMMd" and "Hm",
// through ICU. The time zone is the process's local zone unless a zone
// identifier ("Europe/Paris", "UTC") is given; "now" is the current
// scheduler's wall clock unless given. Stateless; main thread (ICU objects
// are cached per thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace vx {

class L10n;

// "1023 o", "2 Ko", "5.0 Mo", "1.00 Go": binary units, decimals with a point,
// rounded half away from zero.
std::string bytesLabel(std::int64_t bytes);
// The same in the language's own form: a decimal comma in French ("60,0 Mo").
std::string bytesLabel(const L10n& l10n, std::int64_t bytes);

// "01:05" under an hour (minutes and seconds, two digits each), "1h 02" from
// an hour on (seconds dropped).
std::string durationLabel(std::chrono::microseconds duration);

// "never", "just now", "5 min ago", "today 14:05", "yesterday 09:30",
// "3 days ago", then the "yMMMd" date; French forms when the locale name
// starts with "fr".
std::string relativeDate(const L10n& l10n, const std::optional<DateTime>& time);
std::string relativeDate(const L10n& l10n, const std::optional<DateTime>& time, DateTime now, std::string_view zoneId);

// The "yMMMd" date, a space and the "Hm" time.
std::string shortDateTime(const L10n& l10n, DateTime time);
std::string shortDateTime(const L10n& l10n, DateTime time, std::string_view zoneId);

// time formatted with the locale's CLDR pattern for a skeleton, in the
// zone (empty: the local zone).
std::string formatSkeleton(std::string_view locale, std::string_view skeleton, DateTime time,
                           std::string_view zoneId = {});

}  // namespace vx
