// SPDX-License-Identifier: GPL-3.0-or-later
// ApiException: an error answer of the account service (HTTP status 400 or
// above), with the service's error code and message. The settings screen
// shows message(); the text form is "ApiException(status, code, message)".
// A plain value; any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace vx {

class ApiException : public std::runtime_error {
 public:
  ApiException(int status, std::string code, std::string message);

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  int status_;
  std::string code_;
  std::string message_;
};

}  // namespace vx
