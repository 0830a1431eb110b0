// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/account_store.h"

namespace vx::server {

// Copies out the account fields sent to the app, leaving password hash, fingerprint and TOTP
// secret behind.
Account AccountRecord::toAccount() const {
  Account a;
  a.id = id;
  a.email = email;
  a.displayName = displayName;
  a.totpEnabled = totpEnabled;
  a.locale = locale;
  return a;
}

}  // namespace vx::server
