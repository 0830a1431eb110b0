// SPDX-License-Identifier: GPL-3.0-or-later
// ApiClient: the application's client of the account service (JSON over
// HTTPS under a base URL ending in "/v1"). It sends every request with the
// app's headers, attaches the access token, renews the token pair once when
// the service answers 401 (one renewal shared by every request that hits
// 401 meanwhile), turns error answers into ApiException and keeps the token
// pair in the AuthTokenStore. The signed-in account is handed to the account
// saver (the local store) after every sign-in and cleared on sign-out.
// Owned by the controller through a shared_ptr (member coroutines keep the
// client alive while they wait). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/account/api_exception.h"
#include "app/services/account/auth_result.h"
#include "app/services/account/http/http_transport.h"
#include "app/services/storage/auth_token_store.h"
#include "base/completer.h"
#include "base/json.h"
#include "base/task.h"
#include "protocol/account/account.h"
#include "protocol/account/contact.h"
#include "protocol/account/session_record.h"

namespace vx {

class ApiClient : public std::enable_shared_from_this<ApiClient> {
 public:
  // Stores the signed-in account, or removes it when given none.
  using AccountSaver = std::function<Task<void>(std::optional<Account>)>;

  ApiClient(std::shared_ptr<AuthTokenStore> store, std::shared_ptr<HttpTransport> http, std::string baseUrl,
            AccountSaver saveAccount);

  // Loads both tokens from the store. Runs before any request.
  Task<void> init();
  // Cancels the requests in flight; the client sends nothing afterwards.
  void dispose();

  // Requests from now on go to `baseUrl` (the device's server changed).
  void setBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }
  const std::string& baseUrl() const { return baseUrl_; }

  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }

  // Sign-in. Every one stores the answer's token pair and account; login
  // returns needTotp (and stores nothing) when the service wants a code.
  // deviceToken: this device's signaling token, so that the service knows a
  // device of the account and does not make it wait behind another's guesses.
  Task<AuthResult> login(std::string email, std::string password, std::optional<std::string> totp = std::nullopt,
                         std::optional<std::string> deviceToken = std::nullopt);
  Task<AuthResult> registerAccount(std::string email, std::string password, std::string locale,
                                   std::string fingerprint);
  Task<AuthResult> oauth(std::string provider, std::string idToken);

  Task<Account> me();
  // Deletes the account on the service, which wants the password again (and
  // the code when two-factor codes are on), then signs out locally.
  Task<void> deleteAccount(std::string password, std::optional<std::string> totp = std::nullopt);
  // Ends this session on the service (POST /auth/logout with the refresh
  // token, which ends its whole token family), then clears and stores both
  // tokens and removes the stored account. A failed request is logged and
  // signs out locally all the same.
  Task<void> logout();
  Task<void> changePassword(std::string current, std::string newPassword, bool revokeOthers,
                            std::optional<std::string> totp = std::nullopt);
  // Keys "secret" and "otpauth_url", each "" when the service left it out.
  Task<std::map<std::string, std::string>> totpSetup();
  Task<void> totpConfirm(std::string code);

  Task<std::vector<Contact>> contacts();
  Task<Contact> createContact(Contact contact);
  Task<Contact> updateContact(Contact contact);
  Task<void> deleteContact(std::string id);

  Task<std::vector<SessionRecord>> sessions();
  Task<void> reportSession(SessionRecord record);

  // The account's devices as the service describes them (objects with
  // "vx_id", "trusted", ...).
  Task<std::vector<Json>> devices();
  Task<void> linkDevice(std::string deviceToken, std::string fingerprint);
  Task<void> setDeviceTrusted(std::string id, bool trusted);
  Task<void> putBlocklist(std::vector<std::string> allow, std::vector<std::string> block);

  // Renews the access token (shared with any renewal already running);
  // true when an access token is held afterwards. When the service refuses
  // the refresh token (a 4xx answer other than 408 and 429, or a success
  // without an access token) both tokens are cleared and the user counts as
  // signed out; a network failure, a 5xx, 408 or 429 keeps them for the next
  // attempt.
  Task<bool> refreshSession();

 private:
  enum class Method { get, post, patch, put, del };

  Task<Json> send(Method method, std::string path, bool auth = true, std::optional<Json> body = std::nullopt,
                  bool renewalAllowed = true);
  Task<bool> renewOnce();
  // An error status of the refresh answer that means the pair is no good.
  static bool refusesTokens(int status);
  Task<AuthResult> acceptSignIn(Json answer);
  // Clears and stores both tokens and removes the stored account.
  Task<void> forgetSession();
  Task<void> setTokens(std::optional<std::string> access, std::optional<std::string> refresh);

  // Lists come in pages ("next_offset" names the next); a service that
  // pages without end is read no further than this.
  static constexpr int kMaxPages = 64;
  static std::optional<std::int64_t> nextOffset(const Json& answer, std::int64_t after);
  std::shared_ptr<AuthTokenStore> store_;
  std::shared_ptr<HttpTransport> http_;
  std::string baseUrl_;
  AccountSaver saveAccount_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
  // The renewal every 401 joins while it runs; reset when it ends.
  std::optional<Completer<bool>> renewal_;
  bool disposed_ = false;
};

}  // namespace vx
