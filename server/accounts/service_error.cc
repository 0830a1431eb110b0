// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/service_error.h"

namespace vx::server {

// Builds the JSON error answer; a positive retryAfter_ goes both into the body and into the
// Retry-After header, whatever the status, and zero leaves both out.
HttpResponse ServiceError::response() const {
  Json body = Json::object();
  body["code"] = code_;
  body["message"] = what();
  if (retryAfter_ > 0) body["retry_after"] = retryAfter_;
  HttpResponse r = HttpResponse::json(status_, body);
  if (retryAfter_ > 0) r.headers.emplace_back("Retry-After", std::to_string(retryAfter_));
  return r;
}

}  // namespace vx::server
