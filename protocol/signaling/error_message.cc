// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/signaling/error_message.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Builds the error record, moves it to and from JSON, and gives its text form, which what() hands
// out as a C string.
ErrorMessage::ErrorMessage(std::string code, std::string message, std::int64_t retryAfter,
                           std::optional<std::string> req)
    : req(std::move(req)), code(std::move(code)), message(std::move(message)), retryAfter(retryAfter) {}

Json ErrorMessage::toJson() const {
  Json j = Json::object();
  // An absent request is written as an explicit null, while a retry_after of zero or less is left
  // out and reads back as 0.
  j["req"] = req ? Json(validUtf8(*req)) : Json(nullptr);
  j["code"] = validUtf8(code);
  j["message"] = validUtf8(message);
  if (retryAfter > 0) j["retry_after"] = retryAfter;
  return j;
}

ErrorMessage ErrorMessage::fromJson(const Json& obj) {
  requireObject(obj, "error");
  return ErrorMessage(readString(obj, "code", "internal"), readString(obj, "message"), readInt(obj, "retry_after", 0),
                      readOptionalString(obj, "req"));
}

std::string ErrorMessage::toString() const {
  std::string s = "ErrorMessage(" + code + ": " + message;
  if (retryAfter > 0) s += ", retry in " + std::to_string(retryAfter) + "s";
  return s + ")";
}

const char* ErrorMessage::what() const noexcept {
  try {
    // The text is rebuilt on each call, so a pointer from an earlier call must not be kept.
    // Building it can throw on allocation, which noexcept forbids letting out, hence the fixed
    // fallback.
    what_ = toString();
  } catch (...) {
    return "ErrorMessage";
  }
  return what_.c_str();
}

}  // namespace vx
