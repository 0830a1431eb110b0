// SPDX-License-Identifier: GPL-3.0-or-later
// SqliteDeviceStore: the "devices" and "retired_ids" tables of the server
// database. Statements are prepared once; every value is bound. Main thread
// only.
#pragma once

#include <memory>

#include "server/device_store.h"
#include "server/sqlite_db.h"

namespace vx::server {

class SqliteDeviceStore : public DeviceStore {
 public:
  // Creates or upgrades the table in db, which must outlive the store.
  explicit SqliteDeviceStore(SqliteDb& db);

  bool create(const std::string& vxId, const std::string& tokenHash, const DeviceProfile& profile,
              std::int64_t nowMillis) override;
  std::optional<DeviceRecord> find(const std::string& vxId) override;
  std::optional<DeviceRecord> findByTokenHash(const std::string& tokenHash) override;
  void updateProfile(const std::string& vxId, const DeviceProfile& profile) override;
  void setLastSeen(const std::string& vxId, std::int64_t millis) override;
  std::vector<std::string> removeAbsentSince(std::int64_t cutoffMillis, std::size_t max,
                                             const std::function<bool(const std::string&)>& isOnline) override;

 private:
  std::optional<DeviceRecord> readOne(SqliteStatement& stmt, const std::string& key);

  SqliteDb& db_;
  std::unique_ptr<SqliteStatement> insert_;
  std::unique_ptr<SqliteStatement> byId_;
  std::unique_ptr<SqliteStatement> byToken_;
  std::unique_ptr<SqliteStatement> update_;
  std::unique_ptr<SqliteStatement> lastSeen_;
  std::unique_ptr<SqliteStatement> retired_;
  std::unique_ptr<SqliteStatement> absent_;
  std::unique_ptr<SqliteStatement> remove_;
  std::unique_ptr<SqliteStatement> retire_;
};

}  // namespace vx::server
