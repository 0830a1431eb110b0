// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/account/account.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Converts an account to and from a JSON object, using the same five keys both ways. Text passes
// through validUtf8 when written, and reading checks that it was given an object before touching a
// field.
Json Account::toJson() const {
  Json j = Json::object();
  j["id"] = validUtf8(id);
  j["email"] = validUtf8(email);
  j["display_name"] = validUtf8(displayName);
  j["totp_enabled"] = totpEnabled;
  j["locale"] = validUtf8(locale);
  return j;
}

Account Account::fromJson(const Json& json) {
  requireObject(json, "account");
  Account a;
  a.id = readIdText(json, "id");
  a.email = readString(json, "email");
  a.displayName = readString(json, "display_name");
  a.totpEnabled = readBool(json, "totp_enabled", false);
  a.locale = readString(json, "locale", "fr");
  return a;
}

}  // namespace vx
