// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/util/service_error_text.h"

#include <map>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/account/api_exception.h"
#include "app/services/account/http/http_transport.h"

namespace vx {

namespace k = L10nKey;

// Turns a failed account call into one localized text. accountErrorText sorts the exception by
// type and passes the status and code of an ApiException to serviceErrorText, which looks the code
// up in a fixed table of L10n keys. The status counts only for a 403 with "invalid_credentials"
// and for codes the table lacks.
std::string serviceErrorText(const L10n& l10n, int status, std::string_view code) {
  // Built once, on the first call; std::less<> lets find() compare a string_view without making a
  // std::string.
  static const std::map<std::string, std::string_view, std::less<>> kKeys = {
      {"invalid_credentials", k::apiErrInvalidCredentials},
      {"invalid_totp", k::apiErrInvalidTotp},
      {"totp_required", k::apiErrTotpRequired},
      {"totp_enabled", k::apiErrTotpEnabled},
      {"totp_not_set_up", k::apiErrTotpNotSetUp},
      {"totp_disabled", k::apiErrTotpDisabled},
      {"weak_password", k::apiErrWeakPassword},
      {"invalid_email", k::apiErrInvalidEmail},
      {"email_taken", k::apiErrEmailTaken},
      {"rate_limited", k::apiErrRateLimited},
      {"unauthorized", k::apiErrSignInAgain},
      {"invalid_token", k::apiErrSignInAgain},
      {"token_reused", k::apiErrSignInAgain},
      {"account_required", k::apiErrDeviceNotLinked},
      {"invalid_device_token", k::apiErrDeviceNotLinked},
      {"too_many_contacts", k::apiErrTooManyContacts},
      {"not_found", k::apiErrNotFound},
      {"oauth_unavailable", k::apiErrOauthUnavailable},
      {"busy", k::apiErrServer},
      {"internal", k::apiErrServer},
      {"bad_request", k::apiErrRefused},
      {"missing_field", k::apiErrRefused},
      {"invalid_json", k::apiErrRefused},
      {"too_large", k::apiErrRefused},
      {"method_not_allowed", k::apiErrRefused},
  };
  // The same code answers a wrong e-mail/password pair at sign-in (401) and
  // a wrong current password of a signed-in account (403).
  if (code == "invalid_credentials" && status == 403) return l10n[k::apiErrWrongPassword];
  // A known code wins over the status: "not_found" with 500 still gives its own text, while an
  // unlisted code gives the server text at 502 and the generic one at 404.
  if (auto it = kKeys.find(code); it != kKeys.end()) return l10n[it->second];
  // An answer without a code of its own (a proxy's error page, say).
  if (status >= 500) return l10n[k::apiErrServer];
  return l10n[k::somethingWentWrong];
}

std::string accountErrorText(const std::exception_ptr& error, const L10n& l10n) {
  try {
    // Rethrowing a null exception_ptr is undefined, so a null error skips the handlers and gets
    // the generic text.
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return serviceErrorText(l10n, e.status(), e.code());
  } catch (const NetworkError&) {
    return l10n[k::apiErrNetwork];
  } catch (...) {
  }
  // Also reached from the empty catch-all, which swallows every other exception type.
  return l10n[k::somethingWentWrong];
}

}  // namespace vx
