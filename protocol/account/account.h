// SPDX-License-Identifier: GPL-3.0-or-later
// Account: the signed-in user as the account service describes it. A plain
// immutable-by-convention value; any thread.
#pragma once

#include <string>

#include "base/json.h"

namespace vx {

struct Account {
  std::string id;
  std::string email;
  std::string displayName;
  bool totpEnabled = false;
  std::string locale = "fr";

  // Keys in order: id, email, display_name, totp_enabled, locale.
  Json toJson() const;
  // Absent or null keys take the defaults; "id" accepts any scalar; a
  // wrongly typed value throws JsonDecodeError.
  static Account fromJson(const Json& json);

  friend bool operator==(const Account&, const Account&) = default;
};

}  // namespace vx
