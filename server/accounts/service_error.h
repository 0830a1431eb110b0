// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceError: an error answer of the account service, thrown by a handler
// and turned into {"code", "message"} (plus "retry_after" for 429) with its
// HTTP status at one place. Any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "server/http_router.h"

namespace vx::server {

class ServiceError : public std::runtime_error {
 public:
  ServiceError(int status, std::string code, const std::string& message, std::int64_t retryAfter = 0)
      : std::runtime_error(message), status_(status), code_(std::move(code)), retryAfter_(retryAfter) {}

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  std::int64_t retryAfter() const { return retryAfter_; }

  // The JSON answer; 429 also gets a "Retry-After" header.
  HttpResponse response() const;

 private:
  int status_;
  std::string code_;
  std::int64_t retryAfter_;
};

}  // namespace vx::server
