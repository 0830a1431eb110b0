// SPDX-License-Identifier: GPL-3.0-or-later
// AccountService: the REST account service under "/v1": accounts (register,
// sign-in with optional two-factor codes, rotating refresh tokens, password
// change, deletion), the account's contacts, session records and access
// lists, the devices linked to it and their trusted mark, and the anonymous
// usage totals. Every answer is JSON; every error is {"code", "message"}
// with its HTTP status. It owns no socket: VexelServer hands it the router,
// and it tells the signaling side through Hooks when a device's link or
// trust may have changed. Handlers run on the main thread; storage is
// synchronous, while password hashing and verification (tens of
// milliseconds each) run on GLib's worker pool so that signaling and other
// requests go on meanwhile. Split by concern over account_service*.cc.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/lifetime.h"
#include "base/task.h"
#include "base/timer.h"
#include "server/accounts/account_store.h"
#include "server/accounts/failure_limiter.h"
#include "server/accounts/growing_delay.h"
#include "server/accounts/job_slots.h"
#include "server/accounts/password_hasher.h"
#include "server/device_store.h"
#include "server/http_router.h"
#include "server/rate_limiter.h"
#include "server/server_config.h"

namespace vx::server {

class AccountService {
 public:
  struct Hooks {
    // The link or trust of these devices may have changed.
    std::function<void(const std::vector<std::string>& vxIds)> devicesChanged;
    // Whether the device is connected to the signaling service now.
    std::function<bool(const std::string& vxId)> isOnline;
    // The device a one-time link code was issued to, using the code up.
    std::function<std::optional<std::string>(const std::string& code)> redeemLinkCode;
  };

  // store and devices must outlive the service.
  AccountService(AccountStore& store, DeviceStore& devices, AccountLimits limits, Hooks hooks);
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // Adds every route of the service under "/v1".
  void addRoutes(HttpRouter& router);

  // Trimmed and lower-cased; none when it is not an address ("a@b" with no
  // blank or control character, at most 254 bytes).
  static std::optional<std::string> normalizeEmail(const std::string& text);

 private:
  using Member = HttpResponse (AccountService::*)(const HttpRequest&);
  // Handlers that wait for the worker pool.
  using AsyncMember = Task<HttpResponse> (AccountService::*)(HttpRequest);
  // The signed-in caller of a request.
  struct Caller {
    AccountRecord account;
    std::string familyId;
  };

  void route(HttpRouter& router, const char* method, const char* path, Member member);
  HttpResponse handle(Member member, const HttpRequest& request);
  void route(HttpRouter& router, const char* method, const char* path, AsyncMember member);
  Task<HttpResponse> handleAsync(AsyncMember member, HttpRequest request);
  // The hasher's work on the worker pool (the hasher is copied: the job
  // touches nothing of this service).
  // A slot for one password job; 503 "busy" (Retry-After 1) while
  // limits_.maxPasswordJobs run. Taken before anything is counted, so that
  // a refused attempt leaves no trace.
  JobSlots::Slot takeHashSlot();
  // Each runs on the worker pool holding `slot` until it ends.
  Task<std::string> hashPassword(JobSlots::Slot slot, std::string password);
  Task<bool> verifyPassword(JobSlots::Slot slot, std::optional<std::string> hash, std::string password);
  // The caller of a request bearing a valid access token; 401 otherwise.
  Caller authenticate(const HttpRequest& request);
  // A fresh access and refresh token of the family, as an answer object.
  Json issueTokens(const std::string& accountId, const std::string& familyId);
  // The sign-in answer of a new session of the account.
  HttpResponse signIn(const AccountRecord& account);
  // 429 "rate_limited" while the key is blocked.
  static void refuseWhileBlocked(FailureLimiter& limiter, const std::string& key);
  // Checks a two-factor code against the account's secret and burns its
  // time step; false for a wrong or already used code.
  bool acceptTotp(const AccountRecord& account, const std::string& code);
  void notifyDevices(const std::vector<std::string>& vxIds);
  std::vector<std::string> linkedDevices(const std::string& accountId);
  Json deviceJson(const DeviceLink& link);
  // The key of per-address limits: the address, an IPv6 one with its /64.
  static std::string hostOf(const std::string& remoteAddress);
  // 429 "rate_limited" when the account is over its write rate.
  void countWrite(const std::string& accountId);
  // True when token is the device token of a device linked to accountId.
  bool isKnownDevice(const std::string& accountId, const std::optional<std::string>& token);
  static std::string newId();  // UUID v4 text

  // account_service_auth.cc
  Task<HttpResponse> onRegister(HttpRequest request);
  Task<HttpResponse> onLogin(HttpRequest request);
  HttpResponse onRefresh(const HttpRequest& request);
  HttpResponse onLogout(const HttpRequest& request);
  HttpResponse onOauth(const HttpRequest& request);
  HttpResponse onMe(const HttpRequest& request);
  Task<HttpResponse> onDeleteMe(HttpRequest request);
  Task<HttpResponse> onChangePassword(HttpRequest request);
  // Checks the password of a signed-in account, and its two-factor code
  // when those are on, before a change only the owner may make; a wrong
  // one counts as a failed attempt and throws. False when the service
  // stopped meanwhile.
  Task<bool> confirmOwner(AccountRecord account, std::string password, std::optional<std::string> totp);
  HttpResponse onTotpSetup(const HttpRequest& request);
  HttpResponse onTotpConfirm(const HttpRequest& request);
  HttpResponse onTotpDisable(const HttpRequest& request);
  // account_service_data.cc
  HttpResponse onListContacts(const HttpRequest& request);
  HttpResponse onCreateContact(const HttpRequest& request);
  HttpResponse onUpdateContact(const HttpRequest& request);
  HttpResponse onDeleteContact(const HttpRequest& request);
  HttpResponse onListSessions(const HttpRequest& request);
  HttpResponse onReportSession(const HttpRequest& request);
  HttpResponse onPutBlocklist(const HttpRequest& request);
  HttpResponse onGetBlocklist(const HttpRequest& request);
  HttpResponse onTelemetry(const HttpRequest& request);
  // account_service_devices.cc
  HttpResponse onListDevices(const HttpRequest& request);
  HttpResponse onLinkDevice(const HttpRequest& request);
  HttpResponse onSetDeviceTrusted(const HttpRequest& request);
  HttpResponse onUnlinkDevice(const HttpRequest& request);

  AccountStore& store_;
  DeviceStore& devices_;
  AccountLimits limits_;
  Hooks hooks_;
  PasswordHasher hasher_;
  // Sign-ins: keyed by account (id, or "email:" + e-mail when unknown) and
  // address key together, so that one address locks out only itself; the
  // routes of a signed-in caller: by account id.
  FailureLimiter accountFailures_;
  FailureLimiter addressFailures_;  // keyed by the client's address key (IPv6: /64)
  GrowingDelay accountDelay_;       // sign-in failures of an account from every address
  RateLimiter writes_;              // per account: contacts, session records, access lists
  RateLimiter registrations_;       // per IP address
  RateLimiter telemetry_;           // per IP address
  JobSlots hashJobs_;               // password hashes running on the worker pool
  Timer housekeeping_;
  // Handlers waiting for the worker pool check it when they resume.
  Lifetime lifetime_;
};

}  // namespace vx::server
