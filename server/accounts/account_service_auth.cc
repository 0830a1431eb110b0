// SPDX-License-Identifier: GPL-3.0-or-later
// AccountService, continued: registration, sign-in, token renewal, the
// account itself, password change and two-factor codes.
#include <glib.h>

#include "base/log.h"
#include "base/scheduler.h"
#include "server/accounts/account_service.h"
#include "server/accounts/request_body.h"
#include "server/accounts/service_error.h"
#include "server/accounts/totp.h"
#include "server/device_tokens.h"

namespace vx::server {

namespace {

constexpr std::size_t kMinPasswordChars = 8;
// Bounds the hashing work one request can ask for.
constexpr std::size_t kMaxPasswordChars = 256;
constexpr std::size_t kMaxTokenChars = 256;

void checkNewPassword(const std::string& password) {
  if (g_utf8_strlen(password.data(), static_cast<gssize>(password.size())) < static_cast<glong>(kMinPasswordChars))
    throw ServiceError(400, "weak_password", "the password needs at least 8 characters");
}

std::string checkedLocale(const std::optional<std::string>& locale) {
  if (!locale || locale->empty()) return "fr";
  for (char c : *locale) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '_')
      throw ServiceError(400, "bad_request", "\"locale\" is not a locale");
  }
  return *locale;
}

HttpResponse noContent() {
  HttpResponse r;
  r.status = 204;
  return r;
}

// The answer of a request whose service went away while it waited.
HttpResponse stopping() { return HttpResponse::error(503, "unavailable", "the service is stopping"); }

Json needTotp() {
  Json j = Json::object();
  j["need_totp"] = true;
  return j;
}

}  // namespace

Task<HttpResponse> AccountService::onRegister(HttpRequest request) {
  const WeakToken alive = lifetime_.token();
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string emailText = body.requireString("email", 254);
  const std::string password = body.requireString("password", kMaxPasswordChars);
  const std::string locale = checkedLocale(body.optionalString("locale", 16));
  const std::string fingerprint = body.optionalString("fingerprint", 128).value_or("");
  const auto email = normalizeEmail(emailText);
  if (!email) throw ServiceError(400, "invalid_email", "\"email\" is not an e-mail address");
  checkNewPassword(password);
  if (auto wait = registrations_.acquire(hostOf(request.remoteAddress)))
    throw ServiceError(429, "rate_limited", "too many registrations from this address",
                       RateLimiter::retryAfterSeconds(*wait));
  if (store_.findAccountByEmail(*email)) throw ServiceError(409, "email_taken", "an account with this e-mail exists");

  // Tasks are named before they are awaited: GCC 12 destroys temporaries of
  // a co_await expression twice.
  Task<std::string> hashing = hashPassword(takeHashSlot(), password);
  std::string hashed = co_await std::move(hashing);
  if (!alive.alive()) co_return stopping();
  AccountRecord account;
  account.id = newId();
  account.email = *email;
  account.passwordHash = std::move(hashed);
  account.locale = locale;
  account.fingerprint = fingerprint;
  account.createdAtMillis = nowWallMillis();
  if (!store_.createAccount(account)) throw ServiceError(409, "email_taken", "an account with this e-mail exists");
  log("account registered: " + account.id);
  co_return signIn(account);
}

Task<HttpResponse> AccountService::onLogin(HttpRequest request) {
  const WeakToken alive = lifetime_.token();
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string emailText = body.requireString("email", 254);
  const std::string password = body.requireString("password", kMaxPasswordChars);
  const auto totp = body.optionalString("totp", 16);
  const auto deviceToken = body.optionalString("device_token", 256);
  const std::string address = hostOf(request.remoteAddress);
  const std::string email = normalizeEmail(emailText).value_or(emailText);
  auto account = store_.findAccountByEmail(email);
  const std::string key = account ? account->id : "email:" + email;
  // Failures from one address lock out that address only; the account's
  // failures from everywhere slow every address down, except a device the
  // account knows: an attacker cannot turn either against the owner.
  const std::string pair = key + " from " + address;
  const bool knownDevice = account && isKnownDevice(account->id, deviceToken);
  refuseWhileBlocked(addressFailures_, address);
  refuseWhileBlocked(accountFailures_, pair);
  if (!knownDevice) {
    if (auto wait = accountDelay_.waitFor(key))
      throw ServiceError(429, "rate_limited", "too many failed attempts; try again later",
                         RateLimiter::retryAfterSeconds(*wait));
  }
  JobSlots::Slot slot = takeHashSlot();
  // Counted as a failure before the hash runs, so that sign-ins sent side by
  // side cannot all pass the check above while every hash is still running;
  // taken back below when the password was right.
  addressFailures_.recordFailure(address);
  accountFailures_.recordFailure(pair);
  accountDelay_.recordFailure(key);

  std::optional<std::string> stored;
  if (account) stored = account->passwordHash;
  Task<bool> checking = verifyPassword(std::move(slot), stored, password);
  bool passwordOk = co_await std::move(checking);
  if (!alive.alive()) co_return stopping();
  // Other requests ran meanwhile: the account must still be the one checked.
  if (passwordOk) {
    account = store_.findAccountByEmail(email);
    passwordOk = account && account->passwordHash == stored;
  }
  if (!passwordOk) throw ServiceError(401, "invalid_credentials", "wrong e-mail or password");
  if (account->totpEnabled) {
    // The password was right: the answer asks for a code, and a wrong code
    // stays counted as a failed attempt.
    if (!totp) {
      addressFailures_.forgiveOne(address);
      accountFailures_.forgiveOne(pair);
      accountDelay_.forgiveOne(key);
      co_return HttpResponse::json(200, needTotp());
    }
    if (!acceptTotp(*account, *totp)) co_return HttpResponse::json(200, needTotp());
  }
  addressFailures_.forgiveOne(address);
  accountFailures_.clear(pair);
  accountDelay_.forgiveOne(key);
  log("account signed in: " + account->id);
  co_return signIn(*account);
}

HttpResponse AccountService::onRefresh(const HttpRequest& request) {
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string token = body.requireString("refresh_token", kMaxTokenChars);
  const std::string address = hostOf(request.remoteAddress);
  refuseWhileBlocked(addressFailures_, address);
  const std::string hash = DeviceTokens::hash(token);
  const auto record = store_.findRefreshToken(hash);
  if (!record || record->expiresAtMillis <= nowWallMillis()) {
    addressFailures_.recordFailure(address);
    throw ServiceError(401, "invalid_token", "the refresh token is not valid");
  }
  if (record->used || !store_.useRefreshToken(hash)) {
    // A refresh token is exchanged once. A second use means two parties hold
    // it; end that session for both.
    store_.revokeFamily(record->familyId);
    addressFailures_.recordFailure(address);
    log(LogLevel::kWarning, "refresh token reused: account " + record->accountId + ", session ended");
    throw ServiceError(401, "token_reused", "this refresh token was already used; sign in again");
  }
  Json answer = issueTokens(record->accountId, record->familyId);
  log("tokens refreshed: account " + record->accountId);
  return HttpResponse::json(200, answer);
}

HttpResponse AccountService::onLogout(const HttpRequest& request) {
  // Signing out ends the session on the service too: every access and
  // refresh token of its family, so that a copy of a token taken from this
  // device is dead from now on. The refresh token names the session even
  // when the access token has expired; without one, the access token does.
  RequestBody body(request, limits_.maxBodyBytes, true);
  const auto token = body.optionalString("refresh_token", kMaxTokenChars);
  if (!token) {
    const Caller caller = authenticate(request);
    store_.revokeFamily(caller.familyId);
    log("signed out: account " + caller.account.id);
    return noContent();
  }
  const std::string address = hostOf(request.remoteAddress);
  refuseWhileBlocked(addressFailures_, address);
  const auto record = store_.findRefreshToken(DeviceTokens::hash(*token));
  if (!record) {
    addressFailures_.recordFailure(address);
    throw ServiceError(401, "invalid_token", "the refresh token is not valid");
  }
  store_.revokeFamily(record->familyId);
  log("signed out: account " + record->accountId);
  return noContent();
}

HttpResponse AccountService::onOauth(const HttpRequest& request) {
  // Signing in with a provider needs the provider's keys to verify its
  // id_token; without them no token is ever taken on trust.
  throw ServiceError(
      501, "oauth_unavailable",
      "signing in with \"" + request.params.at("provider").substr(0, 32) + "\" is not available on this server");
}

HttpResponse AccountService::onMe(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  return HttpResponse::json(200, caller.account.toAccount().toJson());
}

Task<bool> AccountService::confirmOwner(AccountRecord account, std::string password, std::optional<std::string> totp) {
  const WeakToken alive = lifetime_.token();
  refuseWhileBlocked(accountFailures_, account.id);
  JobSlots::Slot slot = takeHashSlot();
  // Counted before the check runs (see onLogin), taken back when it passes.
  accountFailures_.recordFailure(account.id);
  // 403, not 401: the session is fine, only the proof is wrong, and a 401
  // would make the app renew its token for nothing.
  Task<bool> checking = verifyPassword(std::move(slot), account.passwordHash, password);
  const bool passwordOk = co_await std::move(checking);
  if (!alive.alive()) co_return false;
  if (!passwordOk) throw ServiceError(403, "invalid_credentials", "the current password is wrong");
  if (account.totpEnabled) {
    if (!totp) {
      accountFailures_.forgiveOne(account.id);
      throw ServiceError(403, "totp_required", "a two-factor code is required");
    }
    if (!acceptTotp(account, *totp)) throw ServiceError(403, "invalid_totp", "the two-factor code is wrong");
  }
  accountFailures_.forgiveOne(account.id);
  co_return true;
}

Task<HttpResponse> AccountService::onDeleteMe(HttpRequest request) {
  const WeakToken alive = lifetime_.token();
  const Caller caller = authenticate(request);
  // A bearer token alone does not delete an account: whoever holds a stolen
  // one must also know the password (and the code).
  RequestBody body(request, limits_.maxBodyBytes);
  std::string password = body.requireString("password", kMaxPasswordChars);
  auto totp = body.optionalString("totp", 16);
  Task<bool> confirming = confirmOwner(caller.account, std::move(password), std::move(totp));
  const bool confirmed = co_await std::move(confirming);
  if (!confirmed || !alive.alive()) co_return stopping();
  const auto unlinked = store_.deleteAccount(caller.account.id);
  log("account deleted: " + caller.account.id);
  notifyDevices(unlinked);
  co_return noContent();
}

Task<HttpResponse> AccountService::onChangePassword(HttpRequest request) {
  const WeakToken alive = lifetime_.token();
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  std::string current = body.requireString("current_password", kMaxPasswordChars);
  const std::string next = body.requireString("new_password", kMaxPasswordChars);
  const bool revokeOthers = body.optionalBool("revoke_others").value_or(false);
  auto totp = body.optionalString("totp", 16);
  checkNewPassword(next);
  const AccountRecord& account = caller.account;
  Task<bool> confirming = confirmOwner(account, std::move(current), std::move(totp));
  const bool confirmed = co_await std::move(confirming);
  if (!confirmed || !alive.alive()) co_return stopping();
  Task<std::string> hashing = hashPassword(takeHashSlot(), next);
  std::string hashed = co_await std::move(hashing);
  if (!alive.alive()) co_return stopping();
  store_.setPasswordHash(account.id, hashed);
  if (revokeOthers) store_.revokeOtherFamilies(account.id, caller.familyId);
  log("password changed: account " + account.id + (revokeOthers ? " (other sessions ended)" : ""));
  co_return noContent();
}

HttpResponse AccountService::onTotpSetup(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes, true);
  if (caller.account.totpEnabled) throw ServiceError(409, "totp_enabled", "two-factor codes are already on");
  const std::string secret = Totp::generateSecret();
  store_.setPendingTotp(caller.account.id, secret);
  Json answer = Json::object();
  answer["secret"] = secret;
  answer["otpauth_url"] = Totp::otpauthUrl(caller.account.email, secret);
  return HttpResponse::json(200, answer);
}

HttpResponse AccountService::onTotpConfirm(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string code = body.requireString("code", 16);
  const AccountRecord& account = caller.account;
  if (account.totpEnabled) throw ServiceError(409, "totp_enabled", "two-factor codes are already on");
  if (account.totpSecret.empty()) throw ServiceError(409, "totp_not_set_up", "ask for a secret first");
  refuseWhileBlocked(accountFailures_, account.id);
  const auto step = Totp::matchStep(account.totpSecret, code, nowWallMillis() / 1000);
  if (!step) {
    accountFailures_.recordFailure(account.id);
    throw ServiceError(400, "invalid_totp", "the two-factor code is wrong");
  }
  store_.enableTotp(account.id, *step);
  log("two-factor enabled: account " + account.id);
  notifyDevices(linkedDevices(account.id));
  return HttpResponse::json(200, store_.findAccount(account.id)->toAccount().toJson());
}

HttpResponse AccountService::onTotpDisable(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string code = body.requireString("code", 16);
  const AccountRecord& account = caller.account;
  if (!account.totpEnabled) throw ServiceError(409, "totp_disabled", "two-factor codes are off");
  refuseWhileBlocked(accountFailures_, account.id);
  if (!acceptTotp(account, code)) {
    accountFailures_.recordFailure(account.id);
    throw ServiceError(403, "invalid_totp", "the two-factor code is wrong");
  }
  // Trust rests on two-factor sign-in: without it every trusted mark goes,
  // and turning codes on again does not silently bring them back.
  const auto devices = linkedDevices(account.id);
  for (const auto& vxId : devices) store_.setDeviceTrusted(vxId, false);
  store_.disableTotp(account.id);
  log("two-factor disabled: account " + account.id);
  notifyDevices(devices);
  return HttpResponse::json(200, store_.findAccount(account.id)->toAccount().toJson());
}

}  // namespace vx::server
