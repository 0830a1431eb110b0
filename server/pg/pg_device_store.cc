// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/pg/pg_device_store.h"

#include <array>
#include <string_view>

namespace vx::server {

namespace {

// Appended to, never edited.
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
    " accepts_incoming BOOLEAN NOT NULL,"
    " trusted_opt_in BOOLEAN NOT NULL,"
    " created_at BIGINT NOT NULL,"
    " last_seen BIGINT)",
    "CREATE TABLE retired_ids (vx_id TEXT PRIMARY KEY, retired_at BIGINT NOT NULL)",
};

// readOne reads these by position. token_hash is left out: it serves to find a device and is not
// part of the record returned.
const std::string kColumns =
    "vx_id, pubkey, name, platform, os_version, app_version, hardware_id, accepts_incoming,"
    " trusted_opt_in, created_at, last_seen";

}  // namespace

// Steps already recorded are skipped: a database at version 1 runs just the second one, which
// creates retired_ids.
PgDeviceStore::PgDeviceStore(PgDb& db) : db_(db) { db_.migrate("devices", kSchema); }

// Returns false, with nothing written, when the ID is retired or the ID or token hash is in use.
// last_seen starts at the creation time, since $11 fills both columns.
bool PgDeviceStore::create(const std::string& vxId, const std::string& tokenHash, const DeviceProfile& p,
                           std::int64_t nowMillis) {
  return db_.transact([&](pqxx::work& tx) {
    // A retired ID never passes to another device.
    if (!tx.exec_params("SELECT 1 FROM retired_ids WHERE vx_id = $1", vxId).empty()) return false;
    // Either unique key taken (ID or token): nothing written, as in SQLite.
    const pqxx::result r = tx.exec_params(
        "INSERT INTO devices (vx_id, token_hash, pubkey, name, platform, os_version, app_version,"
        " hardware_id, accepts_incoming, trusted_opt_in, created_at, last_seen)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $11) ON CONFLICT DO NOTHING",
        vxId, tokenHash, p.pubkey, p.name, p.platform, p.osVersion, p.appVersion, p.hardwareId, p.acceptsIncoming,
        p.trustedOptIn, static_cast<long long>(nowMillis));
    return r.affected_rows() == 1;
  });
}

// The query must select kColumns and take one parameter. Both callers filter on a unique column,
// so reading the first row is enough.
std::optional<DeviceRecord> PgDeviceStore::readOne(const std::string& query, const std::string& key) {
  return db_.transact([&](pqxx::work& tx) -> std::optional<DeviceRecord> {
    const pqxx::result r = tx.exec_params(query, key);
    if (r.empty()) return std::nullopt;
    const pqxx::row row = r[0];
    DeviceRecord d;
    d.vxId = row[0].as<std::string>();
    d.profile.pubkey = row[1].as<std::string>();
    d.profile.name = row[2].as<std::string>();
    d.profile.platform = row[3].as<std::string>();
    d.profile.osVersion = row[4].as<std::string>();
    d.profile.appVersion = row[5].as<std::string>();
    d.profile.hardwareId = row[6].as<std::string>();
    d.profile.acceptsIncoming = row[7].as<bool>();
    d.profile.trustedOptIn = row[8].as<bool>();
    d.createdAtMillis = row[9].as<long long>();
    // The column may be NULL; the record's field is then left at its default.
    if (!row[10].is_null()) d.lastSeenMillis = row[10].as<long long>();
    return d;
  });
}

std::optional<DeviceRecord> PgDeviceStore::find(const std::string& vxId) {
  static const std::string query = "SELECT " + kColumns + " FROM devices WHERE vx_id = $1";
  return readOne(query, vxId);
}

std::optional<DeviceRecord> PgDeviceStore::findByTokenHash(const std::string& tokenHash) {
  static const std::string query = "SELECT " + kColumns + " FROM devices WHERE token_hash = $1";
  return readOne(query, tokenHash);
}

// Leaves the token hash and both time stamps alone. An unknown ID changes nothing and raises no
// error.
void PgDeviceStore::updateProfile(const std::string& vxId, const DeviceProfile& p) {
  db_.transact([&](pqxx::work& tx) {
    tx.exec_params(
        "UPDATE devices SET pubkey = $2, name = $3, platform = $4, os_version = $5, app_version = $6,"
        " hardware_id = $7, accepts_incoming = $8, trusted_opt_in = $9 WHERE vx_id = $1",
        vxId, p.pubkey, p.name, p.platform, p.osVersion, p.appVersion, p.hardwareId, p.acceptsIncoming, p.trustedOptIn);
  });
}

void PgDeviceStore::setLastSeen(const std::string& vxId, std::int64_t millis) {
  db_.transact([&](pqxx::work& tx) {
    tx.exec_params("UPDATE devices SET last_seen = $2 WHERE vx_id = $1", vxId, static_cast<long long>(millis));
  });
}

// Takes the longest absent devices first; one without last_seen counts from its creation. max
// limits the candidates read, not the removals, so with max 10 and 3 of them online, 7 are
// removed. Deleting and retiring share a transaction, so an ID cannot be lost between the two
// tables.
std::vector<std::string> PgDeviceStore::removeAbsentSince(std::int64_t cutoffMillis, std::size_t max,
                                                          const std::function<bool(const std::string&)>& isOnline) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<std::string> removed;
    const pqxx::result r = tx.exec_params(
        "SELECT vx_id FROM devices WHERE COALESCE(last_seen, created_at) < $1"
        " ORDER BY COALESCE(last_seen, created_at) LIMIT $2",
        static_cast<long long>(cutoffMillis), static_cast<long long>(max));
    for (const auto& row : r) {
      const std::string vxId = row[0].as<std::string>();
      // An online device is kept whatever its stored time says. The callback runs inside the open
      // transaction, so it must not use the same PgDb. An empty function means no such check.
      if (isOnline && isOnline(vxId)) continue;
      tx.exec_params("DELETE FROM devices WHERE vx_id = $1", vxId);
      // retired_at receives the cutoff passed in, not the time of the removal.
      tx.exec_params("INSERT INTO retired_ids (vx_id, retired_at) VALUES ($1, $2) ON CONFLICT (vx_id) DO NOTHING", vxId,
                     static_cast<long long>(cutoffMillis));
      removed.push_back(vxId);
    }
    return removed;
  });
}

}  // namespace vx::server
