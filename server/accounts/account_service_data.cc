// SPDX-License-Identifier: GPL-3.0-or-later
// AccountService, continued: what an account keeps (contacts, session
// records, access lists) and the anonymous usage totals.
#include <glib.h>

#include "base/date_time.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"
#include "server/accounts/account_service.h"
#include "server/accounts/request_body.h"
#include "server/accounts/service_error.h"

namespace vx::server {

namespace {

// Serves an account's contacts, session records and access lists, and adds uploaded usage counters
// to daily totals. The account handlers first resolve the caller with authenticate, and the
// caller's account id then scopes their store calls. Create, update, report and put check the body
// before countWrite charges the account's write budget, so refused input costs nothing and reaches
// no write. The usage upload asks for no sign-in and is limited by address instead. Refusals leave
// as a thrown ServiceError.
constexpr std::size_t kMaxContacts = 5000;
// Applies to "allow" and "block" separately, so one request may carry up to 2000 IDs.
constexpr std::size_t kMaxListIds = 1000;
constexpr std::size_t kMaxCounters = 64;
// Bounds one counter in one upload, not the day's total.
constexpr std::int64_t kMaxCount = 1'000'000;

HttpResponse noContent() {
  HttpResponse r;
  r.status = 204;
  return r;
}

Json items(Json list) {
  Json j = Json::object();
  j["items"] = std::move(list);
  return j;
}

// Counts UTF-8 characters rather than bytes, so that accented names get the same room: "é" is two
// bytes but counts as one.
std::size_t chars(const std::string& text) {
  return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

// Accepts an ID only when it is already in normalized form. Other spellings are refused instead of
// rewritten, so stored IDs can be compared as plain strings.
bool isDeviceId(const std::string& text) { return text == VxIds::normalize(text) && VxIds::isValid(text); }

// Runs on the finished contact, which for an update is the stored one with the sent keys merged
// in, so the limits hold for what gets written.
void checkContact(const Contact& c) {
  if (!isDeviceId(c.vxId)) throw ServiceError(400, "bad_request", "\"vx_id\" must be a nine-digit device ID");
  if (chars(c.name) > 200) throw ServiceError(400, "bad_request", "\"name\" is too long");
  if (c.tags.size() > 50) throw ServiceError(400, "bad_request", "too many \"tags\"");
  for (const auto& tag : c.tags) {
    if (chars(tag) > 64) throw ServiceError(400, "bad_request", "a tag is too long");
  }
  if (c.platform && chars(*c.platform) > 32) throw ServiceError(400, "bad_request", "\"platform\" is too long");
}

// Reads one required list. A missing or null key is an error, while [] is valid and gives an empty
// list. One bad entry refuses the whole list; order and duplicates are kept as sent.
std::vector<std::string> deviceIdList(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null())
    throw ServiceError(400, "missing_field", "\"" + std::string(key) + "\" is required");
  if (!it->is_array()) throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" must be an array");
  if (it->size() > kMaxListIds) throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" is too long");
  std::vector<std::string> ids;
  for (const auto& v : *it) {
    // The type is tested first, so that get reads a string only from a value that is one.
    if (!v.is_string() || !isDeviceId(v.get<std::string>()))
      throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" must hold nine-digit device IDs");
    ids.push_back(v.get<std::string>());
  }
  return ids;
}

bool isCounterName(const std::string& name) {
  // The first character must be a letter: "calls_2" passes, "2calls", "_calls" and "Calls" do not.
  if (name.empty() || name.size() > 64 || !g_ascii_islower(name[0])) return false;
  for (char c : name) {
    if (!g_ascii_islower(c) && !g_ascii_isdigit(c) && c != '_') return false;
  }
  return true;
}

Json listsJson(const AccessLists& lists) {
  Json j = Json::object();
  j["allow"] = lists.allow;
  j["block"] = lists.block;
  return j;
}

// A page of a list: "offset" (default 0) and "limit" (default and at most
// maxItems) from the query.
struct Page {
  std::size_t offset = 0;
  std::size_t limit = 0;
};

std::size_t queryNumber(const HttpRequest& request, const char* key, std::size_t fallback) {
  auto it = request.query.find(key);
  if (it == request.query.end()) return fallback;
  const std::string& text = it->second;
  // Nine digits at most keep stoul from overflowing: 999999999 fits even a 32-bit number. Signs
  // and spaces are refused, and so is an empty value, which does not fall back to the default.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw ServiceError(400, "bad_request", "\"" + std::string(key) + "\" must be a whole number");
  return static_cast<std::size_t>(std::stoul(text));
}

Page pageOf(const HttpRequest& request, std::size_t maxItems) {
  Page page;
  page.offset = queryNumber(request, "offset", 0);
  // A limit above the maximum is lowered, not refused: with maxItems 100, "limit=500" gives 100.
  page.limit = std::min(queryNumber(request, "limit", maxItems), maxItems);
  return page;
}

// {"items": [...]} as before, with "next_offset" when more items follow.
// rows holds up to page.limit + 1 items: the extra one only tells that.
template <typename Row>
Json pageJson(std::vector<Row> rows, const Page& page) {
  // For offset 40 and limit 20 the caller fetches 21 rows. If all 21 come, the last is dropped and
  // next_offset is 60; with 20 or fewer the key is left out, which tells the client to stop.
  const bool more = rows.size() > page.limit;
  if (more) rows.resize(page.limit);
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(r.toJson());
  Json answer = items(std::move(list));
  if (more) answer["next_offset"] = page.offset + page.limit;
  return answer;
}

}  // namespace

// The budget is keyed by account, so all its sessions draw on the same one. Call it before the
// write it guards: it throws when the budget is spent.
void AccountService::countWrite(const std::string& accountId) {
  if (auto wait = writes_.acquire(accountId))
    throw ServiceError(429, "rate_limited", "too many changes; try again later", RateLimiter::retryAfterSeconds(*wait));
}

HttpResponse AccountService::onListContacts(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  const Page page = pageOf(request, limits_.maxPageItems);
  return HttpResponse::json(200, pageJson(store_.contactPage(caller.account.id, page.offset, page.limit + 1), page));
}

HttpResponse AccountService::onCreateContact(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  Json fields = body.json();
  fields.erase("id");  // the service issues ids
  Contact contact = Contact::fromJson(fields);
  checkContact(contact);
  // Checked before countWrite, so a full address book costs no budget. Nothing suspends between
  // this count and createContact, so no other request on the main thread can slip in and exceed
  // the limit.
  if (store_.contactCount(caller.account.id) >= kMaxContacts)
    throw ServiceError(409, "too_many_contacts", "the address book is full");
  countWrite(caller.account.id);
  contact.id = newId();
  store_.createContact(caller.account.id, contact);
  return HttpResponse::json(201, contact.toJson());
}

HttpResponse AccountService::onUpdateContact(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string& id = request.params.at("id");
  const auto existing = store_.findContact(caller.account.id, id);
  if (!existing) throw ServiceError(404, "not_found", "no such contact");
  // Keys that are sent replace the stored ones; the id stays the path's.
  Json merged = existing->toJson();
  // Only top-level keys are merged: sending {"name": "Ann"} keeps the stored tags, while sending
  // "tags" replaces the whole array. Both ends of the loop come from separate json() calls, which
  // must therefore return the same object.
  for (auto it = body.json().begin(); it != body.json().end(); ++it) {
    if (it.key() != "id") merged[it.key()] = it.value();
  }
  Contact contact = Contact::fromJson(merged);
  contact.id = id;
  checkContact(contact);
  countWrite(caller.account.id);
  store_.updateContact(caller.account.id, contact);
  return HttpResponse::json(200, contact.toJson());
}

HttpResponse AccountService::onDeleteContact(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  // Charged before the lookup, so deleting an unknown id uses budget too, unlike an update, which
  // answers 404 first.
  countWrite(caller.account.id);
  if (!store_.deleteContact(caller.account.id, request.params.at("id")))
    throw ServiceError(404, "not_found", "no such contact");
  return noContent();
}

HttpResponse AccountService::onListSessions(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  const Page page = pageOf(request, limits_.maxPageItems);
  return HttpResponse::json(200, pageJson(store_.sessionPage(caller.account.id, page.offset, page.limit + 1), page));
}

HttpResponse AccountService::onReportSession(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  SessionRecord record = SessionRecord::fromJson(body.json());
  // A retry is recognized by its id. A report sent without one gets a fresh id each time, so
  // repeating it adds another record.
  if (record.id.empty()) record.id = newId();
  if (chars(record.id) > 64) throw ServiceError(400, "bad_request", "\"id\" is too long");
  if (!isDeviceId(record.remoteVxId))
    throw ServiceError(400, "bad_request", "\"remote_vx_id\" must be a nine-digit device ID");
  if (chars(record.remoteName) > 200) throw ServiceError(400, "bad_request", "\"remote_name\" is too long");
  if (record.durationS < 0) throw ServiceError(400, "bad_request", "\"duration_s\" must not be negative");
  // The app reports a session once, but may retry after a lost answer: a
  // record it already sent is acknowledged, not stored twice.
  countWrite(caller.account.id);
  // False means this account already has a record with that id and nothing was written; the retry
  // has still used budget.
  const bool added = store_.addSession(caller.account.id, record);
  // The history keeps the newest records: the oldest go, so that reporting
  // never stops working and the account stays bounded.
  if (added) store_.trimSessions(caller.account.id, limits_.maxSessionRecords);
  // On a retry the body echoes the record just sent; it is not read back from the store.
  return HttpResponse::json(added ? 201 : 200, record.toJson());
}

HttpResponse AccountService::onPutBlocklist(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  // Both lists are parsed before anything is written, so an error in "block" also leaves the
  // stored "allow" untouched. An ID present in both lists is accepted.
  AccessLists lists{deviceIdList(body.json(), "allow"), deviceIdList(body.json(), "block")};
  countWrite(caller.account.id);
  store_.putAccessLists(caller.account.id, lists);
  return HttpResponse::json(200, listsJson(lists));
}

HttpResponse AccountService::onGetBlocklist(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  return HttpResponse::json(200, listsJson(store_.accessLists(caller.account.id)));
}

HttpResponse AccountService::onTelemetry(const HttpRequest& request) {
  RequestBody body(request, limits_.maxBodyBytes);
  // Version and platform are checked for shape but not kept: the totals
  // must not become a way to tell installations apart.
  (void)body.optionalString("app_version", 32);
  (void)body.optionalString("platform", 32);
  // The contains test avoids indexing an absent key, and makes a missing "counters" and an
  // explicit null get the same answer.
  const Json& counters = body.json().contains("counters") ? body.json()["counters"] : Json();
  if (counters.is_null()) throw ServiceError(400, "missing_field", "\"counters\" is required");
  if (!counters.is_object()) throw ServiceError(400, "bad_request", "\"counters\" must be an object");
  if (counters.size() > kMaxCounters) throw ServiceError(400, "bad_request", "too many counters");
  std::map<std::string, std::int64_t> counts;
  for (auto it = counters.begin(); it != counters.end(); ++it) {
    if (!isCounterName(it.key())) throw ServiceError(400, "bad_request", "a counter name is not valid");
    // 1000000 passes and 1000001 does not; 1.0 is refused because it is not stored as an integer.
    // A value too large for int64 turns negative in the conversion and fails the same test.
    if (!it.value().is_number_integer() || it.value().get<std::int64_t>() < 0 ||
        it.value().get<std::int64_t>() > kMaxCount)
      throw ServiceError(400, "bad_request", "a counter must be a whole number from 0 to 1000000");
    counts[it.key()] = it.value().get<std::int64_t>();
  }
  // Taken after the checks, so a malformed upload does not use up the address's allowance.
  if (auto wait = telemetry_.acquire(hostOf(request.remoteAddress)))
    throw ServiceError(429, "rate_limited", "too many uploads", RateLimiter::retryAfterSeconds(*wait));
  // The first ten characters of the ISO text are the YYYY-MM-DD part. The day comes from the
  // server's clock, not from the upload.
  const std::string day = DateTime::fromMillis(nowWallMillis(), true).toIso8601().substr(0, 10);
  store_.addUsage(day, counts);
  return noContent();
}

}  // namespace vx::server
