// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/account_service.h"

#include <glib.h>

#include "base/blocking_call.h"
#include "base/json_read.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "base/uuid.h"
#include "server/accounts/service_error.h"
#include "server/accounts/totp.h"
#include "server/address_key.h"
#include "server/device_tokens.h"
#include "server/signaling_wire.h"
#include "server/sqlite_statement.h"

namespace vx::server {

namespace {

// Wraps a finished answer in a Task, the form the router expects from synchronous handlers too.
Task<HttpResponse> ready(HttpResponse response) { co_return response; }

}  // namespace

std::string AccountService::newId() { return newUuid(); }

AccountService::AccountService(AccountStore& store, DeviceStore& devices, AccountLimits limits, Hooks hooks)
    : store_(store),
      devices_(devices),
      limits_(limits),
      hooks_(std::move(hooks)),
      hasher_(limits.minimumPasswordCost ? PasswordCost::minimum() : PasswordCost::interactive()),
      accountFailures_(limits.failuresPerAccount, limits.failureWindow),
      addressFailures_(limits.failuresPerAddress, limits.failureWindow),
      accountDelay_(2 * limits.failuresPerAccount, limits.failureWindow, limits.accountDelayFirst,
                    limits.accountDelayMax),
      writes_(limits.writesPerAccountPerMinute, std::chrono::minutes(1)),
      registrations_(limits.registrationsPerAddressPerHour, std::chrono::hours(1)),
      telemetry_(limits.telemetryPerAddressPerHour, std::chrono::hours(1)),
      hashJobs_(limits.maxPasswordJobs) {
  housekeeping_ = Timer::periodic(std::chrono::minutes(1), [this] {
    accountFailures_.prune();
    addressFailures_.prune();
    accountDelay_.prune();
    writes_.prune();
    registrations_.prune();
    telemetry_.prune();
    try {
      store_.deleteExpiredTokens(nowWallMillis());
    } catch (const StoreError& e) {
      log(LogLevel::kError, "account storage error: " + std::string(e.what()));
    }
  });
}

void AccountService::addRoutes(HttpRouter& router) {
  route(router, "POST", "/v1/auth/register", &AccountService::onRegister);
  route(router, "POST", "/v1/auth/login", &AccountService::onLogin);
  route(router, "POST", "/v1/auth/refresh", &AccountService::onRefresh);
  route(router, "POST", "/v1/auth/logout", &AccountService::onLogout);
  route(router, "POST", "/v1/auth/oauth/{provider}", &AccountService::onOauth);
  route(router, "POST", "/v1/auth/password", &AccountService::onChangePassword);
  route(router, "POST", "/v1/auth/totp/setup", &AccountService::onTotpSetup);
  route(router, "POST", "/v1/auth/totp/confirm", &AccountService::onTotpConfirm);
  route(router, "POST", "/v1/auth/totp/disable", &AccountService::onTotpDisable);
  route(router, "GET", "/v1/me", &AccountService::onMe);
  route(router, "DELETE", "/v1/me", &AccountService::onDeleteMe);
  route(router, "GET", "/v1/contacts", &AccountService::onListContacts);
  route(router, "POST", "/v1/contacts", &AccountService::onCreateContact);
  route(router, "PATCH", "/v1/contacts/{id}", &AccountService::onUpdateContact);
  route(router, "DELETE", "/v1/contacts/{id}", &AccountService::onDeleteContact);
  route(router, "GET", "/v1/sessions", &AccountService::onListSessions);
  route(router, "POST", "/v1/sessions", &AccountService::onReportSession);
  route(router, "PUT", "/v1/blocklist", &AccountService::onPutBlocklist);
  route(router, "GET", "/v1/blocklist", &AccountService::onGetBlocklist);
  route(router, "GET", "/v1/devices", &AccountService::onListDevices);
  route(router, "POST", "/v1/devices", &AccountService::onLinkDevice);
  route(router, "PATCH", "/v1/devices/{vx_id}", &AccountService::onSetDeviceTrusted);
  route(router, "DELETE", "/v1/devices/{vx_id}", &AccountService::onUnlinkDevice);
  route(router, "POST", "/v1/telemetry", &AccountService::onTelemetry);
}

void AccountService::route(HttpRouter& router, const char* method, const char* path, Member member) {
  // The closure keeps a bare this, so the service must outlive the router's use of its routes.
  router.add(method, path, [this, member](HttpRequest request) { return ready(handle(member, request)); });
}

void AccountService::route(HttpRouter& router, const char* method, const char* path, AsyncMember member) {
  router.add(method, path, [this, member](HttpRequest request) { return handleAsync(member, std::move(request)); });
}

// The request is taken by value because the coroutine can be suspended long after the router's
// call has returned; a reference could dangle by then.
Task<HttpResponse> AccountService::handleAsync(AsyncMember member, HttpRequest request) {
  // Taken before the await, as the service may be destroyed while the work is suspended. After
  // resuming, the error paths use only locals and this token.
  WeakToken alive = lifetime_.token();
  try {
    Task<HttpResponse> work = (this->*member)(std::move(request));
    // Awaiting inside the try, instead of handing the task on, lets the catch clauses see what the
    // member throws while it runs.
    co_return co_await std::move(work);
  } catch (const ServiceError& e) {
    co_return e.response();
  } catch (const JsonDecodeError& e) {
    co_return HttpResponse::error(400, "bad_request", e.what());
  } catch (const StoreError& e) {
    if (alive.alive()) log(LogLevel::kError, "account storage error: " + std::string(e.what()));
    co_return HttpResponse::error(500, "internal", "storage failure");
  }
}

// Taking the slot is separate from hashing: the hash functions demand one as an argument, so a
// full service refuses with 503 before any password work is queued.
JobSlots::Slot AccountService::takeHashSlot() {
  auto slot = hashJobs_.tryTake();
  // Every hash holds 64 MiB while it runs: past the bound the caller is told
  // to come back instead of queueing memory without end.
  if (!slot) throw ServiceError(503, "busy", "too many sign-ins at once; try again in a moment", 1);
  return std::move(*slot);
}

// The body never mentions slot, but the parameter lives in the coroutine's frame and so keeps its
// place occupied while the hash runs. Dropping it would lift the bound on memory.
Task<std::string> AccountService::hashPassword(JobSlots::Slot slot, std::string password) {
  // The closure owns copies of the hasher and the password and does not capture this, so it does
  // not depend on the service staying alive.
  std::function<std::string()> work = [hasher = hasher_, password = std::move(password)] {
    return hasher.hash(password);
  };
  Task<std::string> running = runBlocking(std::move(work));
  co_return co_await std::move(running);
}

// An empty hash stands for an unknown account and gives false whatever the password is. The slot
// is held through the frame, as in hashPassword().
Task<bool> AccountService::verifyPassword(JobSlots::Slot slot, std::optional<std::string> hash, std::string password) {
  // An unknown account spends the time of a verification too, so that it
  // answers as slowly as a wrong password.
  std::function<bool()> work = [hasher = hasher_, hash = std::move(hash), password = std::move(password)] {
    if (!hash) {
      hasher.verifyNothing(password);
      return false;
    }
    return hasher.verify(*hash, password);
  };
  Task<bool> running = runBlocking(std::move(work));
  co_return co_await std::move(running);
}

// Synchronous twin of handleAsync() with the same mapping of errors. It needs no lifetime token
// because it cannot suspend.
HttpResponse AccountService::handle(Member member, const HttpRequest& request) {
  try {
    return (this->*member)(request);
  } catch (const ServiceError& e) {
    return e.response();
  } catch (const JsonDecodeError& e) {
    // A record field of the wrong JSON type (Contact, SessionRecord).
    return HttpResponse::error(400, "bad_request", e.what());
  } catch (const StoreError& e) {
    // The detail goes to the log only; the client sees a general message.
    log(LogLevel::kError, "account storage error: " + std::string(e.what()));
    return HttpResponse::error(500, "internal", "storage failure");
  }
}

std::string AccountService::hostOf(const std::string& remoteAddress) { return addressKey(remoteAddress); }

bool AccountService::isKnownDevice(const std::string& accountId, const std::optional<std::string>& token) {
  if (!token || token->empty()) return false;
  const auto device = devices_.findByTokenHash(DeviceTokens::hash(*token));
  if (!device) return false;
  const auto link = store_.findDeviceLink(device->vxId);
  return link && link->accountId == accountId;
}

std::optional<std::string> AccountService::normalizeEmail(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && g_ascii_isspace(text[begin])) ++begin;
  while (end > begin && g_ascii_isspace(text[end - 1])) --end;
  const std::string trimmed = text.substr(begin, end - begin);
  // Validation has to come first, since the GLib UTF-8 functions below require valid input.
  if (trimmed.empty() || trimmed.size() > 254 || !g_utf8_validate(trimmed.data(), trimmed.size(), nullptr))
    return std::nullopt;
  gchar* lower = g_utf8_strdown(trimmed.data(), static_cast<gssize>(trimmed.size()));
  std::string email(lower);
  g_free(lower);
  // Validation with an explicit length also refuses NUL bytes, so walking to the terminator covers
  // the whole text.
  for (const char* p = email.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar ch = g_utf8_get_char(p);
    if (g_unichar_isspace(ch) || g_unichar_iscntrl(ch)) return std::nullopt;
  }
  const auto at = email.find('@');
  // Requires exactly one '@' with something on both sides: "a@b" passes, while "@b", "a@" and
  // "a@b@c" are refused. For "a@", at is 1 and at + 1 equals the size 2.
  if (at == 0 || at == std::string::npos || at + 1 >= email.size() || email.find('@', at + 1) != std::string::npos)
    return std::nullopt;
  // Checked again because lowercasing can lengthen the text: "Ⱥ" takes two bytes in UTF-8, its
  // lowercase "ⱥ" three.
  if (email.size() > 254) return std::nullopt;
  return email;
}

// Resolves the bearer token to its account and token family, or throws 401. The account is read
// from the store on each call, so the caller sees its current record.
AccountService::Caller AccountService::authenticate(const HttpRequest& request) {
  const std::string header = request.header("Authorization");
  // "Bearer " is 7 characters long and matches in any case; a header of 7 or fewer carries no
  // token.
  if (header.size() <= 7 || g_ascii_strncasecmp(header.c_str(), "Bearer ", 7) != 0)
    throw ServiceError(401, "unauthorized", "sign-in required");
  const auto token = store_.findAccessToken(DeviceTokens::hash(header.substr(7)));
  if (!token) throw ServiceError(401, "invalid_token", "the access token is not valid");
  // A token is already refused in the millisecond it expires.
  if (token->expiresAtMillis <= nowWallMillis())
    throw ServiceError(401, "invalid_token", "the access token has expired");
  auto account = store_.findAccount(token->accountId);
  // A token whose account is gone gets the same answer as an unknown token.
  if (!account) throw ServiceError(401, "invalid_token", "the access token is not valid");
  return Caller{std::move(*account), token->familyId};
}

// Creates an access and a refresh token in the same family. The store receives only their hashes,
// so this answer is the one place where the plain tokens appear. Lifetimes are scaled from seconds
// to milliseconds: 900 adds 900000 to now.
Json AccountService::issueTokens(const std::string& accountId, const std::string& familyId) {
  const std::int64_t now = nowWallMillis();
  const std::string access = DeviceTokens::generate();
  const std::string refresh = DeviceTokens::generate();
  store_.addAccessToken(
      TokenRecord{DeviceTokens::hash(access), accountId, familyId, now + limits_.accessTokenTtl.count() * 1000, false});
  store_.addRefreshToken(TokenRecord{DeviceTokens::hash(refresh), accountId, familyId,
                                     now + limits_.refreshTokenTtl.count() * 1000, false});
  Json answer = Json::object();
  answer["access_token"] = access;
  answer["refresh_token"] = refresh;
  return answer;
}

HttpResponse AccountService::signIn(const AccountRecord& account) {
  // A new family id per sign-in keeps the tokens of separate sign-ins apart.
  Json answer = issueTokens(account.id, newId());
  answer["user"] = account.toAccount().toJson();
  return HttpResponse::json(200, answer);
}

// Returns quietly when the key is not blocked; otherwise throws 429 with the remaining wait in
// seconds.
void AccountService::refuseWhileBlocked(FailureLimiter& limiter, const std::string& key) {
  if (auto wait = limiter.blockedFor(key))
    throw ServiceError(429, "rate_limited", "too many failed attempts; try again later",
                       RateLimiter::retryAfterSeconds(*wait));
}

// A matching code is not enough: the store must also advance the account's step, or the code is
// refused. The clock is passed in whole seconds, so 1700000012345 ms becomes 1700000012.
bool AccountService::acceptTotp(const AccountRecord& account, const std::string& code) {
  const auto step = Totp::matchStep(account.totpSecret, code, nowWallMillis() / 1000);
  return step && store_.advanceTotpStep(account.id, *step);
}

std::vector<std::string> AccountService::linkedDevices(const std::string& accountId) {
  std::vector<std::string> ids;
  for (const auto& link : store_.deviceLinks(accountId)) ids.push_back(link.vxId);
  return ids;
}

void AccountService::notifyDevices(const std::vector<std::string>& vxIds) {
  // The hook is optional, and calling an empty std::function would throw.
  if (!vxIds.empty() && hooks_.devicesChanged) hooks_.devicesChanged(vxIds);
}

Json AccountService::deviceJson(const DeviceLink& link) {
  Json j = Json::object();
  j["vx_id"] = link.vxId;
  // The device store may not know a linked device. Its profile fields are then empty strings and
  // last_seen has no time, while trusted and linked_at still come from the link.
  const auto device = devices_.find(link.vxId);
  j["name"] = device ? device->profile.name : "";
  j["platform"] = device ? device->profile.platform : "";
  j["os_version"] = device ? device->profile.osVersion : "";
  j["app_version"] = device ? device->profile.appVersion : "";
  j["trusted"] = link.trusted;
  j["linked_at"] = SignalingWire::isoTime(link.linkedAtMillis);
  // Without the hook, devices are reported as offline.
  j["online"] = hooks_.isOnline ? hooks_.isOnline(link.vxId) : false;
  j["last_seen"] = device && device->lastSeenMillis ? Json(SignalingWire::isoTime(*device->lastSeenMillis)) : Json();
  return j;
}

}  // namespace vx::server
