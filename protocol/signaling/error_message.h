// SPDX-License-Identifier: GPL-3.0-or-later
// ErrorMessage: the service's "error" message, and at the same time the
// error that the signaling client and the session engine raise for their own
// failures ("timeout", "closed", ...). It derives from std::exception so it
// can be thrown as it is, carried through Task and caught by type:
//
//   catch (const ErrorMessage& e) { if (e.code == "rate_limited") ... }
//
// what() is the text form "ErrorMessage(code: message)", with
// ", retry in Ns" before the parenthesis when retryAfter is positive.
// Plain value; any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vx {

class ErrorMessage : public std::exception {
 public:
  static constexpr std::string_view type = "error";

  ErrorMessage() = default;
  ErrorMessage(std::string code, std::string message, std::int64_t retryAfter = 0,
               std::optional<std::string> req = std::nullopt);

  // The request the error concerns; none when it concerns the connection or
  // the registration itself.
  std::optional<std::string> req;
  std::string code = "internal";
  std::string message;
  std::int64_t retryAfter = 0;  // seconds before a retry makes sense; written only when positive

  Json toJson() const;
  static ErrorMessage fromJson(const Json& obj);
  std::string toString() const;
  const char* what() const noexcept override;

  bool operator==(const ErrorMessage& o) const {
    return req == o.req && code == o.code && message == o.message && retryAfter == o.retryAfter;
  }

 private:
  mutable std::string what_;  // backs the pointer what() returns
};

}  // namespace vx
