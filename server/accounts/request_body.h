// SPDX-License-Identifier: GPL-3.0-or-later
// RequestBody: the JSON object of a REST request, read strictly: a body over
// the size limit is 413 "too_large", text that is not JSON 400
// "invalid_json", anything but an object 400 "bad_request"; a required key
// that is absent or null is 400 "missing_field", a value of the wrong type
// or over its length 400 "bad_request" (each as a ServiceError naming the
// key). Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "server/http_router.h"

namespace vx::server {

class RequestBody {
 public:
  // An empty body reads as {} when emptyIsObject is true.
  RequestBody(const HttpRequest& request, std::size_t maxBytes, bool emptyIsObject = false);

  const Json& json() const { return json_; }

  std::string requireString(std::string_view key, std::size_t maxChars = 1024) const;
  std::optional<std::string> optionalString(std::string_view key, std::size_t maxChars = 1024) const;
  bool requireBool(std::string_view key) const;
  std::optional<bool> optionalBool(std::string_view key) const;

 private:
  const Json* find(std::string_view key) const;
  std::string checkedText(std::string_view key, const Json& value, std::size_t maxChars) const;

  Json json_;
};

}  // namespace vx::server
