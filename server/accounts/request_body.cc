// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/request_body.h"

#include <glib.h>

#include "base/json_read.h"
#include "server/accounts/service_error.h"

namespace vx::server {

// Parses and type-checks a JSON request body in two stages. The constructor enforces the size
// limit, the syntax and the object shape; the accessors then look up one key at a time through
// find(), with strings passing through checkedText(). Refusals are thrown as ServiceError, so a
// constructed RequestBody holds an object.
RequestBody::RequestBody(const HttpRequest& request, std::size_t maxBytes, bool emptyIsObject) {
  if (request.body.size() > maxBytes)
    throw ServiceError(413, "too_large", "the request body is larger than " + std::to_string(maxBytes) + " bytes");
  // Only a body of zero bytes counts as empty; whitespace alone goes to the parser.
  if (request.body.empty() && emptyIsObject) {
    json_ = Json::object();
    return;
  }
  try {
    json_ = parseJson(request.body);
  } catch (const JsonLimitError& e) {
    throw ServiceError(400, "bad_request", std::string("the request body is refused: ") + e.what());
  } catch (const JsonDecodeError&) {
    throw ServiceError(400, "invalid_json", "the request body is not valid JSON");
  }
  if (!json_.is_object()) throw ServiceError(400, "bad_request", "the request body must be a JSON object");
}

// A key set to null is treated like an absent one. The pointer refers into json_, so it must not
// outlive this object.
const Json* RequestBody::find(std::string_view key) const {
  auto it = json_.find(std::string(key));
  if (it == json_.end() || it->is_null()) return nullptr;
  return &*it;
}

// A text of exactly maxChars characters passes, and a letter that takes two bytes in UTF-8 counts
// once.
std::string RequestBody::checkedText(std::string_view key, const Json& value, std::size_t maxChars) const {
  if (!value.is_string()) throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" must be a string");
  const auto& text = value.get_ref<const std::string&>();
  // The JSON reader has checked the UTF-8 already; count characters, not bytes.
  if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) > static_cast<glong>(maxChars))
    throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" is too long");
  return text;
}

std::string RequestBody::requireString(std::string_view key, std::size_t maxChars) const {
  const Json* v = find(key);
  if (!v) throw ServiceError(400, "missing_field", "\"" + std::string(key) + "\" is required");
  return checkedText(key, *v, maxChars);
}

std::optional<std::string> RequestBody::optionalString(std::string_view key, std::size_t maxChars) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  return checkedText(key, *v, maxChars);
}

bool RequestBody::requireBool(std::string_view key) const {
  const Json* v = find(key);
  if (!v) throw ServiceError(400, "missing_field", "\"" + std::string(key) + "\" is required");
  if (!v->is_boolean()) throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" must be true or false");
  return v->get<bool>();
}

// Absent or null gives nullopt, but a present value of another type still throws, because
// requireBool() does the type check.
std::optional<bool> RequestBody::optionalBool(std::string_view key) const {
  if (!find(key)) return std::nullopt;
  return requireBool(key);
}

}  // namespace vx::server
