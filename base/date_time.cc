// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/date_time.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/json_read.h"
#include "base/scheduler.h"

namespace vx {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

// The fields of a parsed text, before they are turned into an instant.
struct Fields {
  std::int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int64_t micro = 0;
  bool hasOffset = false;
  int offsetSeconds = 0;
};

class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ == s_.size(); }
  char peek() const { return done() ? '\0' : s_[i_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  std::size_t digitRun() const {
    std::size_t n = 0;
    while (i_ + n < s_.size() && isDigit(s_[i_ + n])) ++n;
    return n;
  }
  // Reads exactly n digits.
  bool number(std::size_t n, std::int64_t& out) {
    if (digitRun() < n) return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) out = out * 10 + (s_[i_++] - '0');
    return true;
  }
  bool number2(int& out) {
    std::int64_t v;
    if (!number(2, v)) return false;
    out = static_cast<int>(v);
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

bool parseDate(Cursor& c, Fields& f) {
  const bool negative = c.peek() == '-';
  if (c.peek() == '+' || c.peek() == '-') c.take(c.peek());
  const std::size_t run = c.digitRun();
  // Extended form: the year is the whole run before '-'. Basic form: the
  // run holds year, month and day, the year being all but the last four.
  const bool basic = run >= 8 && run <= 10;
  const std::size_t yearDigits = basic ? run - 4 : run;
  if (yearDigits < 4 || yearDigits > 6) return false;
  if (!c.number(yearDigits, f.year)) return false;
  if (negative) f.year = -f.year;
  if (!basic && !c.take('-')) return false;
  if (!c.number2(f.month)) return false;
  if (!basic && !c.take('-')) return false;
  return c.number2(f.day);
}

bool parseFraction(Cursor& c, Fields& f) {
  const std::size_t run = c.digitRun();
  if (run == 0) return false;
  std::int64_t digits = 0;
  const std::size_t kept = run < 6 ? run : 6;
  c.number(kept, digits);
  for (std::size_t k = kept; k < 6; ++k) digits *= 10;
  std::int64_t ignored;
  for (std::size_t k = kept; k < run; ++k) c.number(1, ignored);
  f.micro = digits;
  return true;
}

bool parseOffset(Cursor& c, Fields& f) {
  c.take(' ');
  if (c.take('Z') || c.take('z')) {
    f.hasOffset = true;
    return true;
  }
  const char sign = c.peek();
  if (sign != '+' && sign != '-') return false;
  c.take(sign);
  int hours = 0, minutes = 0;
  if (!c.number2(hours)) return false;
  if (!c.done()) {
    c.take(':');
    if (!c.number2(minutes)) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  f.hasOffset = true;
  f.offsetSeconds = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  return true;
}

// After the hour, minutes and seconds each follow an optional colon (as in
// ISO 8601's extended and basic forms); a colon must be followed by digits.
bool parseFields(std::string_view text, Fields& f) {
  Cursor c(text);
  if (!parseDate(c, f)) return false;
  if (c.done()) return true;
  if (!(c.take('T') || c.take('t') || c.take(' '))) return false;
  if (!c.number2(f.hour)) return false;
  bool colon = c.take(':');
  if (colon || Cursor::isDigit(c.peek())) {
    if (!c.number2(f.minute)) return false;
    colon = c.take(':');
    if (colon || Cursor::isDigit(c.peek())) {
      if (!c.number2(f.second)) return false;
      if ((c.take('.') || c.take(',')) && !parseFraction(c, f)) return false;
    }
  }
  if (c.done()) return true;
  return parseOffset(c, f) && c.done();
}

// Calendar fields to seconds since the epoch, read as UTC; false when the
// fields do not name a real date and time (timegm would normalise them).
bool utcSeconds(const Fields& f, std::int64_t& out) {
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59) {
    return false;
  }
  std::tm tm{};
  tm.tm_year = static_cast<int>(f.year - 1900);
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  const std::time_t t = timegm(&tm);
  std::tm back{};
  if (!gmtime_r(&t, &back)) return false;
  // timegm normalised `tm` in place, so compare with the fields as read.
  if (back.tm_year != f.year - 1900 || back.tm_mon != f.month - 1 || back.tm_mday != f.day) {
    return false;  // Feb 30 and the like
  }
  out = static_cast<std::int64_t>(t);
  return true;
}

bool localSeconds(const Fields& f, std::int64_t& out) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(f.year - 1900);
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  errno = 0;
  const std::time_t t = mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
  out = static_cast<std::int64_t>(t);
  return true;
}

bool toMicros(std::int64_t seconds, std::int64_t micro, std::int64_t& out) {
  std::int64_t scaled;
  if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &scaled)) return false;
  return !__builtin_add_overflow(scaled, micro, &out);
}

}  // namespace

DateTime DateTime::now() { return DateTime(nowWallMicros(), false); }

DateTime DateTime::nowUtc() { return DateTime(nowWallMicros(), true); }

std::optional<DateTime> DateTime::parse(std::string_view text) {
  // The longest valid text is well under this; longer input is noise.
  if (text.empty() || text.size() > 64) return std::nullopt;
  Fields f;
  if (!parseFields(text, f)) return std::nullopt;
  std::int64_t seconds = 0;
  if (!utcSeconds(f, seconds)) return std::nullopt;  // also validates local fields
  if (f.hasOffset) {
    seconds -= f.offsetSeconds;
  } else if (!localSeconds(f, seconds)) {
    return std::nullopt;
  }
  std::int64_t micros = 0;
  if (!toMicros(seconds, f.micro, micros)) return std::nullopt;
  return DateTime(micros, f.hasOffset);
}

std::string DateTime::toIso8601() const {
  // Floor division keeps the fraction positive before the epoch.
  std::int64_t seconds = micros_ / kMicrosPerSecond;
  std::int64_t micro = micros_ % kMicrosPerSecond;
  if (micro < 0) {
    micro += kMicrosPerSecond;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!(utc_ ? gmtime_r(&t, &tm) : localtime_r(&t, &tm))) return {};
  const std::int64_t year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  char buf[64];
  int n;
  if (year >= -9999 && year <= 9999) {
    n = std::snprintf(buf, sizeof buf, "%s%04lld", year < 0 ? "-" : "",
                      static_cast<long long>(year < 0 ? -year : year));
  } else {
    n = std::snprintf(buf, sizeof buf, "%c%06lld", year < 0 ? '-' : '+',
                      static_cast<long long>(year < 0 ? -year : year));
  }
  std::string out(buf, static_cast<std::size_t>(n));
  n = std::snprintf(buf, sizeof buf, "-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec, static_cast<int>(micro / 1000));
  out.append(buf, static_cast<std::size_t>(n));
  if (micro % 1000 != 0) {
    n = std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(micro % 1000));
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (utc_) out += 'Z';
  return out;
}

std::optional<DateTime> readDateTime(const Json& obj, std::string_view key) {
  auto text = readOptionalString(obj, key);
  if (!text) return std::nullopt;
  return DateTime::parse(*text);
}

Json localDateTimeJson(const std::optional<DateTime>& value) {
  if (!value) return nullptr;
  return value->toLocal().toIso8601();
}

}  // namespace vx
