// SPDX-License-Identifier: GPL-3.0-or-later
// SqliteAccountStore, continued: the data an account owns (contacts, session
// records, access lists, linked devices) and the anonymous usage totals.
#include "base/json_read.h"
#include "base/json_write.h"
#include "base/scheduler.h"
#include "server/accounts/sqlite_account_store.h"

namespace vx::server {

namespace {

// Reads and writes an account's contacts, session history, access lists and device links, plus
// daily usage counters tied to no account. Contact and session rows are rebuilt as JSON objects
// and passed through fromJson(), and on writing toJson() supplies the text forms that some columns
// hold. The row helpers pick columns by position, so each depends on the column order of the
// SELECT statements that feed it. Contacts and sessions are reached through their account, while
// single device links are reached by vx_id alone.
Json nullableText(const SqliteStatement::Use& q, int column) {
  return q.isNull(column) ? Json() : Json(q.text(column));
}

// Expects the columns id, vx_id, name, tags, trusted, last_connected, platform. tags holds a JSON
// array as text and is parsed back here, and a NULL in the last two becomes JSON null instead of
// an empty string.
Contact readContact(const SqliteStatement::Use& q) {
  Json j = Json::object();
  j["id"] = q.text(0);
  j["vx_id"] = q.text(1);
  j["name"] = q.text(2);
  j["tags"] = parseJson(q.text(3));
  j["trusted"] = q.integer(4) != 0;
  j["last_connected"] = nullableText(q, 5);
  j["platform"] = nullableText(q, 6);
  return Contact::fromJson(j);
}

// Binds the contact's columns from ?2 (account at ?1 is bound by the caller)
// in the order id, vx_id, name, tags, trusted, last_connected, platform.
void bindContact(SqliteStatement::Use& q, const Contact& c) {
  // The JSON form supplies the stored text of tags and last_connected, the same form readContact()
  // later hands to fromJson().
  const Json j = c.toJson();
  q.bind(2, c.id).bind(3, c.vxId).bind(4, c.name).bind(5, dumpJson(j["tags"])).bind(6, c.trusted);
  if (j["last_connected"].is_string()) {
    q.bind(7, j["last_connected"].get<std::string>());
  } else {
    q.bindNull(7);
  }
  if (c.platform) {
    q.bind(8, *c.platform);
  } else {
    q.bindNull(8);
  }
}

// readStringList() takes an object and a key, so the bare array from the column is wrapped in one
// first.
std::vector<std::string> readList(const std::string& text) {
  const Json j = parseJson(text);
  Json holder = Json::object();
  holder["list"] = j;
  return readStringList(holder, "list");
}

// Positional on both sides: the SELECT must yield vx_id, account_id, fingerprint, trusted,
// linked_at, matching the member order of DeviceLink.
DeviceLink readLink(const SqliteStatement::Use& q) {
  return DeviceLink{q.text(0), q.text(1), q.text(2), q.integer(3) != 0, q.integer(4)};
}

}  // namespace

// created_at counts milliseconds, so two contacts can share a value; rowid then settles their
// order. contactPage() sorts the same way, so its pages are slices of this list.
std::vector<Contact> SqliteAccountStore::contacts(const std::string& accountId) {
  auto q = sql("SELECT id, vx_id, name, tags, trusted, last_connected, platform FROM contacts"
               " WHERE account_id = ?1 ORDER BY created_at, rowid")
               .use();
  q.bind(1, accountId);
  std::vector<Contact> out;
  while (q.step()) out.push_back(readContact(q));
  return out;
}

std::optional<Contact> SqliteAccountStore::findContact(const std::string& accountId, const std::string& contactId) {
  auto q = sql("SELECT id, vx_id, name, tags, trusted, last_connected, platform FROM contacts"
               " WHERE account_id = ?1 AND id = ?2")
               .use();
  q.bind(1, accountId).bind(2, contactId);
  if (!q.step()) return std::nullopt;
  return readContact(q);
}

// The column list and the parameter numbers are tied to bindContact(), which fills ?2 to ?8; the
// account and the creation time are bound around it.
void SqliteAccountStore::createContact(const std::string& accountId, const Contact& contact) {
  auto q = sql("INSERT INTO contacts (account_id, id, vx_id, name, tags, trusted, last_connected, platform,"
               " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
               .use();
  q.bind(1, accountId);
  bindContact(q, contact);
  q.bind(9, nowWallMillis());
  if (!q.run()) throw StoreError("contact id collision");
}

// Uses the same parameter numbers as createContact(), so bindContact() serves both. created_at is
// left alone, which keeps the contact's place in the list. The result is true when the row exists,
// even if no value differs, and false when the id is unknown or belongs to another account.
bool SqliteAccountStore::updateContact(const std::string& accountId, const Contact& contact) {
  auto q = sql("UPDATE contacts SET vx_id = ?3, name = ?4, tags = ?5, trusted = ?6, last_connected = ?7,"
               " platform = ?8 WHERE account_id = ?1 AND id = ?2")
               .use();
  q.bind(1, accountId);
  bindContact(q, contact);
  q.run();
  return sqlite3_changes(db_.handle()) > 0;
}

bool SqliteAccountStore::deleteContact(const std::string& accountId, const std::string& contactId) {
  auto q = sql("DELETE FROM contacts WHERE account_id = ?1 AND id = ?2").use();
  q.bind(1, accountId).bind(2, contactId);
  q.run();
  return sqlite3_changes(db_.handle()) > 0;
}

// An offset of 20 with a limit of 10 gives the 21st to 30th contact. Each call queries anew, so a
// contact deleted between two calls moves the later ones up by one.
std::vector<Contact> SqliteAccountStore::contactPage(const std::string& accountId, std::size_t offset,
                                                     std::size_t limit) {
  auto q = sql("SELECT id, vx_id, name, tags, trusted, last_connected, platform FROM contacts"
               " WHERE account_id = ?1 ORDER BY created_at, rowid LIMIT ?2 OFFSET ?3")
               .use();
  q.bind(1, accountId).bind(2, static_cast<std::int64_t>(limit)).bind(3, static_cast<std::int64_t>(offset));
  std::vector<Contact> out;
  while (q.step()) out.push_back(readContact(q));
  return out;
}

std::size_t SqliteAccountStore::contactCount(const std::string& accountId) {
  auto q = sql("SELECT COUNT(*) FROM contacts WHERE account_id = ?1").use();
  q.bind(1, accountId);
  return q.step() ? static_cast<std::size_t>(q.integer(0)) : 0;
}

// vx_id is not unique among contacts, so the same device can appear twice, and the order is
// unspecified.
std::vector<std::string> SqliteAccountStore::contactDeviceIds(const std::string& accountId) {
  auto q = sql("SELECT vx_id FROM contacts WHERE account_id = ?1").use();
  q.bind(1, accountId);
  std::vector<std::string> out;
  while (q.step()) out.push_back(q.text(0));
  return out;
}

// The largest 64-bit limit stands for no limit, so the whole history comes back, newest first.
std::vector<SessionRecord> SqliteAccountStore::sessions(const std::string& accountId) {
  return sessionPage(accountId, 0, static_cast<std::size_t>(INT64_MAX));
}

// Skips the newest keep records and deletes the rest: with five records and a keep of 3 the two
// oldest go, and 0 removes them all. LIMIT -1 means no limit and is there because SQLite takes
// OFFSET only after a LIMIT. The order must match sessionPage(), so that the records dropped are
// the ones at the end of the list.
void SqliteAccountStore::trimSessions(const std::string& accountId, std::size_t keep) {
  auto q = sql("DELETE FROM session_records WHERE rowid IN (SELECT rowid FROM session_records"
               " WHERE account_id = ?1 ORDER BY started_at_ms DESC, rowid DESC LIMIT -1 OFFSET ?2)")
               .use();
  q.bind(1, accountId).bind(2, static_cast<std::int64_t>(keep));
  q.run();
}

std::vector<SessionRecord> SqliteAccountStore::sessionPage(const std::string& accountId, std::size_t offset,
                                                           std::size_t limit) {
  auto q = sql("SELECT id, remote_vx_id, remote_name, direction, started_at, duration_s, transport"
               " FROM session_records WHERE account_id = ?1 ORDER BY started_at_ms DESC, rowid DESC"
               " LIMIT ?2 OFFSET ?3")
               .use();
  // A limit above INT64_MAX would turn negative in the cast, and SQLite reads a negative LIMIT as
  // no limit at all; the clamp keeps it positive.
  q.bind(1, accountId).bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
  q.bind(3, static_cast<std::int64_t>(offset));
  std::vector<SessionRecord> out;
  while (q.step()) {
    Json j = Json::object();
    j["id"] = q.text(0);
    j["remote_vx_id"] = q.text(1);
    j["remote_name"] = q.text(2);
    j["direction"] = q.text(3);
    j["started_at"] = q.text(4);
    j["duration_s"] = q.integer(5);
    j["transport"] = q.text(6);
    out.push_back(SessionRecord::fromJson(j));
  }
  return out;
}

// The start time is stored twice: as text, which sessionPage() reads back, and as milliseconds, by
// which records are sorted and trimmed. The key is account and id together, so two accounts may
// use the same id, while a repeat within one account is refused and shows in the result.
bool SqliteAccountStore::addSession(const std::string& accountId, const SessionRecord& r) {
  const Json j = r.toJson();
  auto q = sql("INSERT INTO session_records (account_id, id, remote_vx_id, remote_name, direction, started_at,"
               " started_at_ms, duration_s, transport) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
               .use();
  q.bind(1, accountId).bind(2, r.id).bind(3, r.remoteVxId).bind(4, r.remoteName);
  q.bind(5, j["direction"].get<std::string>()).bind(6, j["started_at"].get<std::string>());
  q.bind(7, r.startedAt.millis()).bind(8, r.durationS).bind(9, j["transport"].get<std::string>());
  return q.run();
}

// Replaces both lists at once, so a caller changing one must pass the other along unchanged or it
// is overwritten.
void SqliteAccountStore::putAccessLists(const std::string& accountId, const AccessLists& lists) {
  auto q = sql("INSERT INTO access_lists (account_id, allow_list, block_list) VALUES (?1, ?2, ?3)"
               " ON CONFLICT(account_id) DO UPDATE SET allow_list = excluded.allow_list,"
               " block_list = excluded.block_list")
               .use();
  q.bind(1, accountId).bind(2, dumpJson(stringArrayJson(lists.allow))).bind(3, dumpJson(stringArrayJson(lists.block)));
  q.run();
}

AccessLists SqliteAccountStore::accessLists(const std::string& accountId) {
  auto q = sql("SELECT allow_list, block_list FROM access_lists WHERE account_id = ?1").use();
  q.bind(1, accountId);
  // An account that has never saved its lists has no row and reads as two empty lists.
  if (!q.step()) return {};
  return AccessLists{readList(q.text(0)), readList(q.text(1))};
}

// vx_id is the primary key, so a device has one account at a time and linking it elsewhere moves
// it. Linking again to the same account keeps the stored trusted and linked_at: a trusted device
// stays trusted even if link says false. A move takes both from link. A fingerprint in link
// replaces the stored one; without one, the old value survives only within the same account. The
// SET expressions see the row as it was, so the account comparisons hold although account_id is
// assigned too.
void SqliteAccountStore::linkDevice(const DeviceLink& link) {
  // Trust is the account's word about a device: it never follows the device
  // into another account.
  auto q = sql("INSERT INTO device_links (vx_id, account_id, fingerprint, trusted, linked_at)"
               " VALUES (?1, ?2, ?3, ?4, ?5)"
               " ON CONFLICT(vx_id) DO UPDATE SET"
               " trusted = CASE WHEN device_links.account_id = excluded.account_id THEN device_links.trusted"
               " ELSE excluded.trusted END,"
               " linked_at = CASE WHEN device_links.account_id = excluded.account_id THEN device_links.linked_at"
               " ELSE excluded.linked_at END,"
               " fingerprint = CASE WHEN excluded.fingerprint <> '' THEN excluded.fingerprint"
               " WHEN device_links.account_id = excluded.account_id THEN device_links.fingerprint ELSE '' END,"
               " account_id = excluded.account_id")
               .use();
  q.bind(1, link.vxId).bind(2, link.accountId).bind(3, link.fingerprint).bind(4, link.trusted);
  q.bind(5, link.linkedAtMillis);
  q.run();
}

std::optional<DeviceLink> SqliteAccountStore::findDeviceLink(const std::string& vxId) {
  auto q = sql("SELECT vx_id, account_id, fingerprint, trusted, linked_at FROM device_links WHERE vx_id = ?1").use();
  q.bind(1, vxId);
  if (!q.step()) return std::nullopt;
  return readLink(q);
}

// Oldest link first, with vx_id settling equal times so that the order is stable. deleteAccount()
// uses this list too.
std::vector<DeviceLink> SqliteAccountStore::deviceLinks(const std::string& accountId) {
  auto q = sql("SELECT vx_id, account_id, fingerprint, trusted, linked_at FROM device_links"
               " WHERE account_id = ?1 ORDER BY linked_at, vx_id")
               .use();
  q.bind(1, accountId);
  std::vector<DeviceLink> out;
  while (q.step()) out.push_back(readLink(q));
  return out;
}

// Matches the device alone, so the caller settles beforehand which account it belongs to. An
// unknown device changes nothing and is not reported.
void SqliteAccountStore::setDeviceTrusted(const std::string& vxId, bool trusted) {
  auto q = sql("UPDATE device_links SET trusted = ?2 WHERE vx_id = ?1").use();
  q.bind(1, vxId).bind(2, trusted);
  q.run();
}

// Returns false when the device was not linked. Its trust goes with the row, so a later
// linkDevice() starts from the values it is given.
bool SqliteAccountStore::unlinkDevice(const std::string& vxId) {
  auto q = sql("DELETE FROM device_links WHERE vx_id = ?1").use();
  q.bind(1, vxId);
  q.run();
  return sqlite3_changes(db_.handle()) > 0;
}

// Adds to the day's totals instead of setting them: a stored 5 and an amount of 3 make 8, and a
// first amount creates the row. Passing the same counts twice therefore counts them twice. One
// transaction covers the map, so its counters move together.
void SqliteAccountStore::addUsage(const std::string& day, const std::map<std::string, std::int64_t>& counts) {
  SqliteDb::Transaction tx(db_);
  for (const auto& [counter, amount] : counts) {
    auto q = sql("INSERT INTO usage_daily (day, counter, total) VALUES (?1, ?2, ?3)"
                 " ON CONFLICT(day, counter) DO UPDATE SET total = usage_daily.total + excluded.total")
                 .use();
    q.bind(1, day).bind(2, counter).bind(3, amount);
    q.run();
  }
  tx.commit();
}

// A counter with no row for that day reads as 0, so the caller cannot tell it from a stored total
// of 0.
std::int64_t SqliteAccountStore::usageTotal(const std::string& day, const std::string& counter) {
  auto q = sql("SELECT total FROM usage_daily WHERE day = ?1 AND counter = ?2").use();
  q.bind(1, day).bind(2, counter);
  return q.step() ? q.integer(0) : 0;
}

}  // namespace vx::server
