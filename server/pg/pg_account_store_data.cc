// SPDX-License-Identifier: GPL-3.0-or-later
// PgAccountStore, continued: the data an account owns (contacts, session
// records, access lists, linked devices) and the anonymous usage totals.
#include "base/json_read.h"
#include "base/json_write.h"
#include "base/scheduler.h"
#include "server/pg/pg_account_store.h"

namespace vx::server {

namespace {

// The order is fixed by readContact(), which reads by position 0 to 6. seq and created_at serve
// sorting and are not part of a Contact.
const std::string kContactColumns = "id, vx_id, name, tags, trusted, last_connected, platform";

// Keeps SQL NULL apart from an empty text: the first becomes JSON null, the second a JSON string.
Json nullableText(const pqxx::field& f) { return f.is_null() ? Json() : Json(f.as<std::string>()); }

// Rebuilds the contact's JSON form and lets Contact::fromJson() do the conversion, so the text
// forms of tags and last_connected are defined in one place. The keys must match those that
// Contact::toJson() writes.
Contact readContact(const pqxx::row& row) {
  Json j = Json::object();
  j["id"] = row[0].as<std::string>();
  j["vx_id"] = row[1].as<std::string>();
  j["name"] = row[2].as<std::string>();
  // Tags are stored as one JSON text, written by ContactParams, and have to be parsed back before
  // fromJson() sees them.
  j["tags"] = parseJson(row[3].as<std::string>());
  j["trusted"] = row[4].as<bool>();
  j["last_connected"] = nullableText(row[5]);
  j["platform"] = nullableText(row[6]);
  return Contact::fromJson(j);
}

// The contact's columns as statement parameters: id, vx_id, name, tags,
// trusted, last_connected (or null), platform (or null).
struct ContactParams {
  // Holds a reference to the contact, so the contact must outlive this object. last_connected is
  // taken from the JSON form and stays unset unless it is a string there, which makes it NULL in
  // the row.
  explicit ContactParams(const Contact& c) : contact(c), json(c.toJson()) {
    tags = dumpJson(json["tags"]);
    if (json["last_connected"].is_string()) lastConnected = json["last_connected"].get<std::string>();
  }
  // The pointer leads into this object's own string, so the ContactParams must be a named local
  // that lives until the statement has run. A null pointer is sent as SQL NULL.
  const char* lastConnectedOrNull() const { return lastConnected ? lastConnected->c_str() : nullptr; }
  // Points into the caller's contact, not into a copy held here.
  const char* platformOrNull() const { return contact.platform ? contact.platform->c_str() : nullptr; }
  const Contact& contact;
  Json json;
  std::string tags;
  std::optional<std::string> lastConnected;
};

// readStringList() reads a named member of an object, while the column holds a bare array, so the
// array is wrapped under a temporary key first.
std::vector<std::string> readList(const std::string& text) {
  Json holder = Json::object();
  holder["list"] = parseJson(text);
  return readStringList(holder, "list");
}

// Expects vx_id, account_id, fingerprint, trusted, linked_at in this order; both device link
// queries list them so.
DeviceLink readLink(const pqxx::row& row) {
  return DeviceLink{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(), row[3].as<bool>(),
                    row[4].as<long long>()};
}

}  // namespace

std::vector<Contact> PgAccountStore::contacts(const std::string& accountId) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<Contact> out;
    // Oldest first. Contacts created in the same millisecond share created_at, and seq then puts
    // them in insertion order, so the list does not change between calls.
    for (const auto& row : tx.exec_params(
             "SELECT " + kContactColumns + " FROM contacts WHERE account_id = $1 ORDER BY created_at, seq", accountId))
      out.push_back(readContact(row));
    return out;
  });
}

std::optional<Contact> PgAccountStore::findContact(const std::string& accountId, const std::string& contactId) {
  return db_.transact([&](pqxx::work& tx) -> std::optional<Contact> {
    // Filtering by account as well as id means that a contact id of another account gives nullopt,
    // the same as an unknown one.
    const pqxx::result r = tx.exec_params(
        "SELECT " + kContactColumns + " FROM contacts WHERE account_id = $1 AND id = $2", accountId, contactId);
    if (r.empty()) return std::nullopt;
    return readContact(r[0]);
  });
}

void PgAccountStore::createContact(const std::string& accountId, const Contact& contact) {
  const ContactParams p(contact);
  // The contact id is the primary key of the whole table, not per account, so an id held by any
  // account ends in the StoreError below. created_at is the wall clock now and sets the contact's
  // place in the list.
  if (change("INSERT INTO contacts (account_id, id, vx_id, name, tags, trusted, last_connected, platform,"
             " created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING",
             accountId, contact.id, contact.vxId, contact.name, p.tags, contact.trusted, p.lastConnectedOrNull(),
             p.platformOrNull(), static_cast<long long>(nowWallMillis())) != 1)
    throw StoreError("contact id collision");
}

// Overwrites every editable column, so an unset platform or last_connected in the argument clears
// the stored one. created_at is left alone and the contact keeps its place in the list. False
// means this account has no such contact.
bool PgAccountStore::updateContact(const std::string& accountId, const Contact& contact) {
  const ContactParams p(contact);
  return change(
             "UPDATE contacts SET vx_id = $3, name = $4, tags = $5, trusted = $6, last_connected = $7,"
             " platform = $8 WHERE account_id = $1 AND id = $2",
             accountId, contact.id, contact.vxId, contact.name, p.tags, contact.trusted, p.lastConnectedOrNull(),
             p.platformOrNull()) > 0;
}

bool PgAccountStore::deleteContact(const std::string& accountId, const std::string& contactId) {
  return change("DELETE FROM contacts WHERE account_id = $1 AND id = $2", accountId, contactId) > 0;
}

// Pages follow the order of contacts(): offset 20 with limit 10 gives the 21st to the 30th
// contact. An offset past the end gives an empty vector.
std::vector<Contact> PgAccountStore::contactPage(const std::string& accountId, std::size_t offset, std::size_t limit) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<Contact> out;
    for (const auto& row :
         tx.exec_params("SELECT " + kContactColumns +
                            " FROM contacts WHERE account_id = $1 ORDER BY created_at, seq LIMIT $2 OFFSET $3",
                        accountId, static_cast<long long>(limit), static_cast<long long>(offset)))
      out.push_back(readContact(row));
    return out;
  });
}

std::size_t PgAccountStore::contactCount(const std::string& accountId) {
  return db_.transact([&](pqxx::work& tx) {
    // exec_params1() throws unless there is exactly one row. COUNT(*) without GROUP BY meets that
    // even for an account with no contacts, where the row holds 0.
    return static_cast<std::size_t>(
        tx.exec_params1("SELECT COUNT(*) FROM contacts WHERE account_id = $1", accountId)[0].as<long long>());
  });
}

// Reads just the device ids, without building Contact objects. The order is unspecified, and an id
// saved in two contacts appears twice.
std::vector<std::string> PgAccountStore::contactDeviceIds(const std::string& accountId) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<std::string> out;
    for (const auto& row : tx.exec_params("SELECT vx_id FROM contacts WHERE account_id = $1", accountId))
      out.push_back(row[0].as<std::string>());
    return out;
  });
}

std::vector<SessionRecord> PgAccountStore::sessions(const std::string& accountId) {
  // The largest BIGINT as the limit amounts to no limit, so this returns the full history, newest
  // first.
  return sessionPage(accountId, 0, static_cast<std::size_t>(INT64_MAX));
}

void PgAccountStore::trimSessions(const std::string& accountId, std::size_t keep) {
  // The inner query sorts newest first and skips the first keep rows; what remains is deleted.
  // With start times 10, 20 and 30 and keep 2, it skips 30 and 20 and deletes 10. A keep of 0
  // deletes all of the account's records, and a keep at or above their number deletes none. The
  // sort must stay the same as in sessionPage(), or the trimmed records would not be the last ones
  // listed.
  change(
      "DELETE FROM session_records WHERE account_id = $1 AND seq IN (SELECT seq FROM session_records"
      " WHERE account_id = $1 ORDER BY started_at_ms DESC, seq DESC OFFSET $2)",
      accountId, static_cast<long long>(keep));
}

std::vector<SessionRecord> PgAccountStore::sessionPage(const std::string& accountId, std::size_t offset,
                                                       std::size_t limit) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<SessionRecord> out;
    // Sorting uses started_at_ms, the numeric twin of the started_at text, with seq to settle
    // equal times. The limit is capped at INT64_MAX because a larger size_t would turn negative in
    // the cast, and PostgreSQL rejects a negative LIMIT.
    for (const auto& row :
         tx.exec_params("SELECT id, remote_vx_id, remote_name, direction, started_at, duration_s, transport"
                        " FROM session_records WHERE account_id = $1 ORDER BY started_at_ms DESC, seq DESC"
                        " LIMIT $2 OFFSET $3",
                        accountId, static_cast<long long>(std::min<std::size_t>(limit, INT64_MAX)),
                        static_cast<long long>(offset))) {
      // As with contacts, the record is rebuilt through its JSON form, since direction, started_at
      // and transport are stored in the text that toJson() gives them.
      Json j = Json::object();
      j["id"] = row[0].as<std::string>();
      j["remote_vx_id"] = row[1].as<std::string>();
      j["remote_name"] = row[2].as<std::string>();
      j["direction"] = row[3].as<std::string>();
      j["started_at"] = row[4].as<std::string>();
      j["duration_s"] = row[5].as<long long>();
      j["transport"] = row[6].as<std::string>();
      out.push_back(SessionRecord::fromJson(j));
    }
    return out;
  });
}

bool PgAccountStore::addSession(const std::string& accountId, const SessionRecord& r) {
  const Json j = r.toJson();
  // The key is (account_id, id), so two accounts can each store a record with the same id, while a
  // repeat within one account inserts nothing and returns false. The start time is written twice,
  // as text for reading back and as milliseconds for sorting.
  return change(
             "INSERT INTO session_records (account_id, id, remote_vx_id, remote_name, direction, started_at,"
             " started_at_ms, duration_s, transport) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
             " ON CONFLICT DO NOTHING",
             accountId, r.id, r.remoteVxId, r.remoteName, j["direction"].get<std::string>(),
             j["started_at"].get<std::string>(), static_cast<long long>(r.startedAt.millis()),
             static_cast<long long>(r.durationS), j["transport"].get<std::string>()) == 1;
}

void PgAccountStore::putAccessLists(const std::string& accountId, const AccessLists& lists) {
  // Both lists are replaced as a whole, so a caller changing one of them must pass the other along
  // unchanged. The row is created on the first call for the account.
  change(
      "INSERT INTO access_lists (account_id, allow_list, block_list) VALUES ($1, $2, $3)"
      " ON CONFLICT (account_id) DO UPDATE SET allow_list = excluded.allow_list, block_list = excluded.block_list",
      accountId, dumpJson(stringArrayJson(lists.allow)), dumpJson(stringArrayJson(lists.block)));
}

AccessLists PgAccountStore::accessLists(const std::string& accountId) {
  return db_.transact([&](pqxx::work& tx) -> AccessLists {
    const pqxx::result r =
        tx.exec_params("SELECT allow_list, block_list FROM access_lists WHERE account_id = $1", accountId);
    // An account that has not saved any lists has no row and gets a default AccessLists, not an
    // error.
    if (r.empty()) return {};
    return AccessLists{readList(r[0][0].as<std::string>()), readList(r[0][1].as<std::string>())};
  });
}

void PgAccountStore::linkDevice(const DeviceLink& link) {
  // Trust is the account's word about a device: it never follows the device
  // into another account.
  change(
      "INSERT INTO device_links (vx_id, account_id, fingerprint, trusted, linked_at)"
      " VALUES ($1, $2, $3, $4, $5)"
      " ON CONFLICT (vx_id) DO UPDATE SET"
      " trusted = CASE WHEN device_links.account_id = excluded.account_id THEN device_links.trusted"
      " ELSE excluded.trusted END,"
      " linked_at = CASE WHEN device_links.account_id = excluded.account_id THEN device_links.linked_at"
      " ELSE excluded.linked_at END,"
      " fingerprint = CASE WHEN excluded.fingerprint <> '' THEN excluded.fingerprint"
      " WHEN device_links.account_id = excluded.account_id THEN device_links.fingerprint ELSE '' END,"
      " account_id = excluded.account_id",
      link.vxId, link.accountId, link.fingerprint, link.trusted, static_cast<long long>(link.linkedAtMillis));
}

std::optional<DeviceLink> PgAccountStore::findDeviceLink(const std::string& vxId) {
  return db_.transact([&](pqxx::work& tx) -> std::optional<DeviceLink> {
    const pqxx::result r = tx.exec_params(
        "SELECT vx_id, account_id, fingerprint, trusted, linked_at FROM device_links WHERE vx_id = $1", vxId);
    if (r.empty()) return std::nullopt;
    return readLink(r[0]);
  });
}

std::vector<DeviceLink> PgAccountStore::deviceLinks(const std::string& accountId) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<DeviceLink> out;
    // vx_id settles equal link times, so the order is the same on every call.
    for (const auto& row : tx.exec_params("SELECT vx_id, account_id, fingerprint, trusted, linked_at FROM device_links"
                                          " WHERE account_id = $1 ORDER BY linked_at, vx_id",
                                          accountId))
      out.push_back(readLink(row));
    return out;
  });
}

void PgAccountStore::setDeviceTrusted(const std::string& vxId, bool trusted) {
  // A value set here survives later linkDevice() calls from the same account. An unknown vxId
  // changes nothing and is not reported.
  change("UPDATE device_links SET trusted = $2 WHERE vx_id = $1", vxId, trusted);
}

bool PgAccountStore::unlinkDevice(const std::string& vxId) {
  return change("DELETE FROM device_links WHERE vx_id = $1", vxId) > 0;
}

void PgAccountStore::addUsage(const std::string& day, const std::map<std::string, std::int64_t>& counts) {
  // One transaction for the whole map: if one counter fails, none is added, and the caller's
  // counts are not left half stored.
  db_.transact([&](pqxx::work& tx) {
    for (const auto& [counter, amount] : counts) {
      // Adding inside the statement lets several nodes count into the same row without losing
      // amounts: a stored 5 and a new 3 give 8. The first amount of a day creates the row. total
      // must be qualified by table name, since the bare name would be ambiguous with
      // excluded.total.
      tx.exec_params(
          "INSERT INTO usage_daily (day, counter, total) VALUES ($1, $2, $3)"
          " ON CONFLICT (day, counter) DO UPDATE SET total = usage_daily.total + excluded.total",
          day, counter, static_cast<long long>(amount));
    }
  });
}

std::int64_t PgAccountStore::usageTotal(const std::string& day, const std::string& counter) {
  return db_.transact([&](pqxx::work& tx) -> std::int64_t {
    const pqxx::result r =
        tx.exec_params("SELECT total FROM usage_daily WHERE day = $1 AND counter = $2", day, counter);
    // A counter with no row for that day reads as 0, the same as one whose amounts add up to 0.
    return r.empty() ? 0 : r[0][0].as<long long>();
  });
}

}  // namespace vx::server
