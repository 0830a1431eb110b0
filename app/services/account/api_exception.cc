// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/api_exception.h"

#include <utility>

namespace vx {

ApiException::ApiException(int status, std::string code, std::string message)
    : std::runtime_error("ApiException(" + std::to_string(status) + ", " + code + ", " + message + ")"),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)) {}

}  // namespace vx
