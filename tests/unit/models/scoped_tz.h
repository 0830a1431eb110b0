// SPDX-License-Identifier: GPL-3.0-or-later
// Sets the process time zone (TZ) for the life of a test and restores it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vx::test {

// Paris rules as a POSIX TZ string, so that tests need no tz database.
inline constexpr const char* kParisTz = "CET-1CEST,M3.5.0,M10.5.0/3";

class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace vx::test
