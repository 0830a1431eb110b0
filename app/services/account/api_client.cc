// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/api_client.h"

#include <glib.h>

#include <utility>

#include "app/services/account/api_response.h"
#include "base/errors.h"
#include "base/json_write.h"
#include "base/log.h"

// VX_APP_VERSION: the project's version, given by the build.

namespace vx {

namespace {

// Identifiers from the service or the user go into the path as one segment:
// "/" or ".." inside them must not reach another resource.
std::string segment(const std::string& id) {
  // GLib hands over a newly allocated string, so it is copied and then freed here. An id "a/b"
  // becomes "a%2Fb".
  gchar* escaped = g_uri_escape_string(id.c_str(), nullptr, FALSE);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

// An absent key, a null and a value of another type all give nothing, so a token that is not text
// counts as missing.
std::optional<std::string> textAt(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

// The pointer leads into obj and is valid only while obj lives unchanged; callers keep the answer
// in a local variable while they walk the array.
const Json* arrayAt(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

ApiClient::ApiClient(std::shared_ptr<AuthTokenStore> store, std::shared_ptr<HttpTransport> http, std::string baseUrl,
                     AccountSaver saveAccount)
    : store_(std::move(store)),
      http_(std::move(http)),
      baseUrl_(std::move(baseUrl)),
      saveAccount_(std::move(saveAccount)) {}

Task<void> ApiClient::init() {
  // Keeps the client alive while the coroutine is suspended, as in the other coroutines here. The
  // client must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  accessToken_ = co_await store_->loadAccessToken();
  refreshToken_ = co_await store_->loadRefreshToken();
}

void ApiClient::dispose() {
  // A repeated call does nothing, so the transport is disposed once; a later send() throws
  // CancelledError.
  if (disposed_) return;
  disposed_ = true;
  http_->dispose();
}

Task<Json> ApiClient::send(Method method, std::string path, bool auth, std::optional<Json> body, bool renewalAllowed) {
  auto self = shared_from_this();
  if (disposed_) throw CancelledError();

  HttpRequest request;
  request.url = baseUrl_ + path;
  request.headers = {
      {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"X-VX-App", "vexel/" VX_APP_VERSION}};
  // Read anew at each call, so the repeat after a renewal carries the new token. Without a token
  // the request goes out with no Authorization header.
  if (auth && accessToken_) request.headers.emplace_back("Authorization", "Bearer " + *accessToken_);
  switch (method) {
    case Method::get:
      request.method = "GET";
      break;
    case Method::post:
      request.method = "POST";
      // A missing body is sent as an empty object, whereas DELETE sends a body only when one is
      // given.
      request.body = dumpJson(body ? *body : Json::object());
      break;
    case Method::patch:
      request.method = "PATCH";
      request.body = dumpJson(body ? *body : Json::object());
      break;
    case Method::put:
      request.method = "PUT";
      request.body = dumpJson(body ? *body : Json::object());
      break;
    case Method::del:
      request.method = "DELETE";
      if (body) request.body = dumpJson(*body);
      break;
  }

  HttpResponse response = co_await http_->send(std::move(request));
  // Sign-in calls pass auth as false, so their 401 goes straight to the caller instead of renewing
  // an older pair.
  if (response.status == 401 && auth && renewalAllowed && refreshToken_ && !disposed_) {
    if (co_await refreshSession()) {
      // The final false limits each call to one renewal: a second 401 is thrown. The body has only
      // been read so far, so it can still be moved into the repeat.
      co_return co_await send(method, std::move(path), auth, std::move(body), false);
    }
    if (disposed_) throw CancelledError();
  }
  // A 401 whose renewal failed also arrives here, and the caller gets the exception for that first
  // answer.
  Json answer = decodeApiBody(response);
  if (response.status < 400) co_return answer;
  throw apiExceptionFor(response, answer);
}

Task<bool> ApiClient::refreshSession() {
  auto self = shared_from_this();
  if (renewal_) {
    // Copied before waiting, because the caller running the renewal empties renewal_ before it
    // completes the shared result.
    Completer<bool> running = *renewal_;
    co_return co_await running;
  }
  Completer<bool> shared;
  // Nothing suspends between the test above and this assignment, so a caller resumed later finds
  // the running renewal and joins it.
  renewal_ = shared;
  const bool renewed = co_await renewOnce();
  // Forgotten before the waiters wake, so the next 401 starts a new renewal.
  renewal_.reset();
  shared.complete(renewed);
  co_return renewed;
}

// True for 400, 401 or 403, for example; false for 408, 429 and 500, after which the same tokens
// may still work.
bool ApiClient::refusesTokens(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

Task<bool> ApiClient::renewOnce() {
  auto self = shared_from_this();
  std::optional<std::string> access;
  std::optional<std::string> refresh;
  try {
    // With no refresh token nothing is sent; access stays empty and the pair is cleared below.
    if (refreshToken_) {
      Json body = Json::object();
      body["refresh_token"] = *refreshToken_;
      // Sent without the access token and with renewal off: a 401 here must not enter
      // refreshSession(), which would wait for the very renewal now running.
      Json answer = co_await send(Method::post, "/auth/refresh", false, std::move(body), false);
      access = textAt(answer, "access_token");
      refresh = textAt(answer, "refresh_token");
      // An answer with only a new access token keeps the current refresh token in use.
      if (!refresh) refresh = refreshToken_;
    }
  } catch (const CancelledError&) {
    // Shutting down is not a failed renewal: the stored pair stays for the
    // next start.
    co_return false;
  } catch (const ApiException& e) {
    // Only the service's refusal ends the sign-in; an outage, an overloaded
    // service or a rate limit keeps the pair for the next attempt.
    if (!refusesTokens(e.status())) co_return false;
  } catch (...) {
    // No answer at all (network down, name not resolved): the pair stays.
    co_return false;
  }
  if (disposed_) co_return false;
  // No access token in the answer (or no answer) leaves a pair that can no
  // longer be used: both are cleared.
  if (!access) refresh.reset();
  try {
    co_await setTokens(access, refresh);
  } catch (const std::exception& e) {
    // The tokens in memory are right; only their copy on disk is stale.
    log(LogLevel::kError, std::string("auth token save failed: ") + e.what());
  }
  // Judged by the tokens in memory, so a failed save still counts as a renewal and the waiting
  // requests are repeated.
  co_return accessToken_.has_value();
}

Task<void> ApiClient::setTokens(std::optional<std::string> access, std::optional<std::string> refresh) {
  auto self = shared_from_this();
  // Memory is updated before the save suspends or fails, so requests started meanwhile already use
  // the new pair.
  accessToken_ = access;
  refreshToken_ = refresh;
  co_await store_->saveAuthTokens(std::move(access), std::move(refresh));
}

Task<AuthResult> ApiClient::acceptSignIn(Json answer) {
  auto self = shared_from_this();
  std::optional<Account> user;
  auto it = answer.find("user");
  // Parsed before anything is stored, so an exception here leaves the previous tokens and account
  // in place.
  if (it != answer.end() && it->is_object()) user = Account::fromJson(*it);
  co_await setTokens(textAt(answer, "access_token"), textAt(answer, "refresh_token"));
  co_await saveAccount_(user);
  co_return AuthResult{user, false};
}

Task<AuthResult> ApiClient::login(std::string email, std::string password, std::optional<std::string> totp,
                                  std::optional<std::string> deviceToken) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["email"] = std::move(email);
  body["password"] = std::move(password);
  if (totp) body["totp"] = std::move(*totp);
  if (deviceToken && !deviceToken->empty()) body["device_token"] = std::move(*deviceToken);
  Json answer = co_await send(Method::post, "/auth/login", false, std::move(body));
  auto needTotp = answer.find("need_totp");
  if (needTotp != answer.end() && needTotp->is_boolean() && needTotp->get<bool>()) {
    co_return AuthResult{std::nullopt, true};
  }
  co_return co_await acceptSignIn(std::move(answer));
}

Task<AuthResult> ApiClient::registerAccount(std::string email, std::string password, std::string locale,
                                            std::string fingerprint) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["email"] = std::move(email);
  body["password"] = std::move(password);
  body["locale"] = std::move(locale);
  body["fingerprint"] = std::move(fingerprint);
  Json answer = co_await send(Method::post, "/auth/register", false, std::move(body));
  co_return co_await acceptSignIn(std::move(answer));
}

Task<AuthResult> ApiClient::oauth(std::string provider, std::string idToken) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["id_token"] = std::move(idToken);
  Json answer = co_await send(Method::post, "/auth/oauth/" + segment(provider), false, std::move(body));
  co_return co_await acceptSignIn(std::move(answer));
}

Task<Account> ApiClient::me() {
  auto self = shared_from_this();
  co_return Account::fromJson(co_await send(Method::get, "/me"));
}

Task<void> ApiClient::deleteAccount(std::string password, std::optional<std::string> totp) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["password"] = std::move(password);
  if (totp) body["totp"] = std::move(*totp);
  co_await send(Method::del, "/me", true, std::move(body));
  co_await forgetSession();
}

Task<void> ApiClient::logout() {
  auto self = shared_from_this();
  if (refreshToken_ && !disposed_) {
    Json body = Json::object();
    body["refresh_token"] = *refreshToken_;
    try {
      co_await send(Method::post, "/auth/logout", false, std::move(body), false);
    } catch (const std::exception& e) {
      // Signing out never fails for the user: offline, the tokens are
      // forgotten here and end on the service when they expire.
      log(LogLevel::kWarning, std::string("sign-out on the service failed: ") + e.what());
    }
  }
  co_await forgetSession();
}

Task<void> ApiClient::forgetSession() {
  auto self = shared_from_this();
  co_await setTokens(std::nullopt, std::nullopt);
  co_await saveAccount_(std::nullopt);
}

Task<void> ApiClient::changePassword(std::string current, std::string newPassword, bool revokeOthers,
                                     std::optional<std::string> totp) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["current_password"] = std::move(current);
  body["new_password"] = std::move(newPassword);
  if (totp) body["totp"] = std::move(*totp);
  body["revoke_others"] = revokeOthers;
  Json answer = co_await send(Method::post, "/auth/password", true, std::move(body));
  // The stored pair is replaced only when the answer carries a refresh token; otherwise the
  // current one stays.
  if (auto refresh = textAt(answer, "refresh_token")) {
    co_await setTokens(textAt(answer, "access_token"), std::move(refresh));
  }
}

Task<std::map<std::string, std::string>> ApiClient::totpSetup() {
  auto self = shared_from_this();
  Json answer = co_await send(Method::post, "/auth/totp/setup", true, Json::object());
  // Both keys are present in the result, with empty text for what the answer lacks.
  co_return std::map<std::string, std::string>{{"secret", textAt(answer, "secret").value_or("")},
                                               {"otpauth_url", textAt(answer, "otpauth_url").value_or("")}};
}

Task<void> ApiClient::totpConfirm(std::string code) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["code"] = std::move(code);
  co_await send(Method::post, "/auth/totp/confirm", true, std::move(body));
}

std::optional<std::int64_t> ApiClient::nextOffset(const Json& answer, std::int64_t after) {
  // A page names where the next one starts; one that does not move forward
  // (or any more than kMaxPages pages) ends the reading.
  auto it = answer.find("next_offset");
  if (it == answer.end() || !it->is_number_integer()) return std::nullopt;
  const std::int64_t next = it->get<std::int64_t>();
  return next > after ? std::optional<std::int64_t>(next) : std::nullopt;
}

Task<std::vector<Contact>> ApiClient::contacts() {
  auto self = shared_from_this();
  std::vector<Contact> out;
  std::optional<std::int64_t> offset;
  for (int page = 0; page < kMaxPages; ++page) {
    // Named, not a temporary in the co_await operand: GCC 12 frees such a
    // temporary twice.
    std::string path = offset ? "/contacts?offset=" + std::to_string(*offset) : std::string("/contacts");
    Json answer = co_await send(Method::get, std::move(path));
    const Json* items = arrayAt(answer, "items");
    if (auto it = answer.find("items"); it == answer.end() || it->is_null()) {
      items = arrayAt(answer, "data");
    }
    if (items) {
      for (const auto& item : *items) out.push_back(Contact::fromJson(item));
    }
    if (!(offset = nextOffset(answer, offset.value_or(0)))) break;
  }
  co_return out;
}

Task<Contact> ApiClient::createContact(Contact contact) {
  auto self = shared_from_this();
  Json body = contact.toJson();
  // The local id is not sent; the contact returned is read from the answer and may differ from the
  // one passed in.
  body.erase("id");
  co_return Contact::fromJson(co_await send(Method::post, "/contacts", true, std::move(body)));
}

Task<Contact> ApiClient::updateContact(Contact contact) {
  auto self = shared_from_this();
  co_return Contact::fromJson(co_await send(Method::patch, "/contacts/" + segment(contact.id), true, contact.toJson()));
}

Task<void> ApiClient::deleteContact(std::string id) {
  auto self = shared_from_this();
  co_await send(Method::del, "/contacts/" + segment(id));
}

Task<std::vector<SessionRecord>> ApiClient::sessions() {
  auto self = shared_from_this();
  std::vector<SessionRecord> out;
  std::optional<std::int64_t> offset;
  for (int page = 0; page < kMaxPages; ++page) {
    // Named, not a temporary in the co_await operand: GCC 12 frees such a
    // temporary twice.
    std::string path = offset ? "/sessions?offset=" + std::to_string(*offset) : std::string("/sessions");
    Json answer = co_await send(Method::get, std::move(path));
    if (const Json* items = arrayAt(answer, "items")) {
      for (const auto& item : *items) out.push_back(SessionRecord::fromJson(item));
    }
    if (!(offset = nextOffset(answer, offset.value_or(0)))) break;
  }
  co_return out;
}

Task<void> ApiClient::reportSession(SessionRecord record) {
  auto self = shared_from_this();
  co_await send(Method::post, "/sessions", true, record.forAccount().toJson());
}

Task<std::vector<Json>> ApiClient::devices() {
  auto self = shared_from_this();
  Json answer = co_await send(Method::get, "/devices");
  std::vector<Json> out;
  if (const Json* items = arrayAt(answer, "items")) {
    for (const auto& item : *items) {
      // Entries that are not objects are skipped, so callers can look up keys in each element.
      if (item.is_object()) out.push_back(item);
    }
  }
  co_return out;
}

Task<void> ApiClient::linkDevice(std::string deviceToken, std::string fingerprint) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["device_token"] = std::move(deviceToken);
  body["fingerprint"] = std::move(fingerprint);
  co_await send(Method::post, "/devices", true, std::move(body));
}

Task<void> ApiClient::setDeviceTrusted(std::string id, bool trusted) {
  auto self = shared_from_this();
  Json body = Json::object();
  body["trusted"] = trusted;
  co_await send(Method::patch, "/devices/" + segment(id), true, std::move(body));
}

Task<void> ApiClient::putBlocklist(std::vector<std::string> allow, std::vector<std::string> block) {
  auto self = shared_from_this();
  Json body = Json::object();
  // Both lists are sent whole, an empty one as an empty array, so callers pass the complete lists
  // and not just changes.
  body["allow"] = std::move(allow);
  body["block"] = std::move(block);
  co_await send(Method::put, "/blocklist", true, std::move(body));
}

}  // namespace vx
