// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/sqlite_device_store.h"

#include <array>
#include <string_view>

namespace vx::server {

namespace {

// Appended to, never edited: a database made by an older server is brought
// forward step by step.
constexpr std::array<std::string_view, 2> kSchema = {
    "CREATE TABLE devices ("
    " vx_id TEXT PRIMARY KEY,"
    " token_hash TEXT NOT NULL UNIQUE,"
    " pubkey TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " platform TEXT NOT NULL,"
    " os_version TEXT NOT NULL,"
    " app_version TEXT NOT NULL,"
    " hardware_id TEXT NOT NULL,"
    " accepts_incoming INTEGER NOT NULL,"
    " trusted_opt_in INTEGER NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " last_seen INTEGER)",
    "CREATE TABLE retired_ids (vx_id TEXT PRIMARY KEY, retired_at INTEGER NOT NULL)",
};

// The order is a contract with readOne(), which reads by position: vx_id is 0 and last_seen is 10.
// The token hash is left out, so it never reaches a DeviceRecord.
constexpr std::string_view kColumns =
    "vx_id, pubkey, name, platform, os_version, app_version, hardware_id, accepts_incoming,"
    " trusted_opt_in, created_at, last_seen";

}  // namespace

SqliteDeviceStore::SqliteDeviceStore(SqliteDb& db) : db_(db) {
  // Must come before the prepares, which fail if a table does not exist.
  db_.migrate("devices", kSchema);
  // Parameter 11 fills both created_at and last_seen, so a new device counts as seen at its
  // creation.
  insert_ = db_.prepare(
      "INSERT INTO devices (vx_id, token_hash, pubkey, name, platform, os_version, app_version,"
      " hardware_id, accepts_incoming, trusted_opt_in, created_at, last_seen)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)");
  byId_ = db_.prepare("SELECT " + std::string(kColumns) + " FROM devices WHERE vx_id = ?1");
  byToken_ = db_.prepare("SELECT " + std::string(kColumns) + " FROM devices WHERE token_hash = ?1");
  update_ = db_.prepare(
      "UPDATE devices SET pubkey = ?2, name = ?3, platform = ?4, os_version = ?5, app_version = ?6,"
      " hardware_id = ?7, accepts_incoming = ?8, trusted_opt_in = ?9 WHERE vx_id = ?1");
  lastSeen_ = db_.prepare("UPDATE devices SET last_seen = ?2 WHERE vx_id = ?1");
  retired_ = db_.prepare("SELECT 1 FROM retired_ids WHERE vx_id = ?1");
  // A device without last_seen is judged by created_at. The comparison is strict: with cutoff
  // 1000, a device last seen at 999 is a candidate and one at 1000 is not. The longest absent come
  // first, so the limit drops the most recent.
  absent_ = db_.prepare(
      "SELECT vx_id FROM devices WHERE COALESCE(last_seen, created_at) < ?1"
      " ORDER BY COALESCE(last_seen, created_at) LIMIT ?2");
  remove_ = db_.prepare("DELETE FROM devices WHERE vx_id = ?1");
  retire_ = db_.prepare("INSERT OR REPLACE INTO retired_ids (vx_id, retired_at) VALUES (?1, ?2)");
}

// Returns false if the id is retired, or if the id or token hash is already in use; the caller
// cannot tell which. Other failures throw StoreError.
bool SqliteDeviceStore::create(const std::string& vxId, const std::string& tokenHash, const DeviceProfile& p,
                               std::int64_t nowMillis) {
  {
    auto r = retired_->use();
    r.bind(1, vxId);
    if (r.step()) return false;
  }
  auto q = insert_->use();
  q.bind(1, vxId).bind(2, tokenHash).bind(3, p.pubkey).bind(4, p.name).bind(5, p.platform);
  q.bind(6, p.osVersion).bind(7, p.appVersion).bind(8, p.hardwareId).bind(9, p.acceptsIncoming);
  q.bind(10, p.trustedOptIn).bind(11, nowMillis);
  return q.run();
}

// One step is enough, because both lookup keys, vx_id and token_hash, are unique. No match gives
// nullopt.
std::optional<DeviceRecord> SqliteDeviceStore::readOne(SqliteStatement& stmt, const std::string& key) {
  auto q = stmt.use();
  q.bind(1, key);
  if (!q.step()) return std::nullopt;
  DeviceRecord r;
  r.vxId = q.text(0);
  r.profile.pubkey = q.text(1);
  r.profile.name = q.text(2);
  r.profile.platform = q.text(3);
  r.profile.osVersion = q.text(4);
  r.profile.appVersion = q.text(5);
  r.profile.hardwareId = q.text(6);
  r.profile.acceptsIncoming = q.integer(7) != 0;
  r.profile.trustedOptIn = q.integer(8) != 0;
  r.createdAtMillis = q.integer(9);
  r.lastSeenMillis = q.optionalInteger(10);
  return r;
}

std::optional<DeviceRecord> SqliteDeviceStore::find(const std::string& vxId) { return readOne(*byId_, vxId); }

std::optional<DeviceRecord> SqliteDeviceStore::findByTokenHash(const std::string& tokenHash) {
  return readOne(*byToken_, tokenHash);
}

// Leaves the token hash and both timestamps alone. An unknown id changes no row and is not
// reported.
void SqliteDeviceStore::updateProfile(const std::string& vxId, const DeviceProfile& p) {
  auto q = update_->use();
  q.bind(1, vxId).bind(2, p.pubkey).bind(3, p.name).bind(4, p.platform).bind(5, p.osVersion);
  q.bind(6, p.appVersion).bind(7, p.hardwareId).bind(8, p.acceptsIncoming).bind(9, p.trustedOptIn);
  q.run();
}

void SqliteDeviceStore::setLastSeen(const std::string& vxId, std::int64_t millis) {
  auto q = lastSeen_->use();
  q.bind(1, vxId).bind(2, millis);
  q.run();
}

// Works in two phases, so that the SELECT is finished before rows are deleted. Online devices are
// skipped but still use up the limit: with max 3 and candidates A, B, C of which B is online, A
// and C are removed and a fourth absent device waits for a later call.
std::vector<std::string> SqliteDeviceStore::removeAbsentSince(std::int64_t cutoffMillis, std::size_t max,
                                                              const std::function<bool(const std::string&)>& isOnline) {
  std::vector<std::string> candidates;
  {
    auto q = absent_->use();
    q.bind(1, cutoffMillis).bind(2, static_cast<std::int64_t>(max));
    while (q.step()) candidates.push_back(q.text(0));
  }
  std::vector<std::string> removed;
  // Deletion and retirement commit together, so an id is never free for reuse in between. If
  // anything throws, the whole batch rolls back. The isOnline callback runs inside this
  // transaction and must not begin another on the same database.
  SqliteDb::Transaction tx(db_);
  for (const auto& vxId : candidates) {
    if (isOnline && isOnline(vxId)) continue;
    auto d = remove_->use();
    d.bind(1, vxId);
    d.run();
    auto r = retire_->use();
    r.bind(1, vxId).bind(2, cutoffMillis);
    r.run();
    removed.push_back(vxId);
  }
  tx.commit();
  return removed;
}

}  // namespace vx::server
