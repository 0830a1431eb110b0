// SPDX-License-Identifier: GPL-3.0-or-later
// AuthResult: what a sign-in operation of the API client gives back: the
// signed-in account (when the service sent one) or, when the service first
// wants a two-factor code, needTotp with no account. A plain value; any
// thread.
#pragma once

#include <optional>

#include "protocol/account/account.h"

namespace vx {

struct AuthResult {
  std::optional<Account> user;
  bool needTotp = false;
};

}  // namespace vx
