// SPDX-License-Identifier: GPL-3.0-or-later
// PgDeviceStore: the DeviceStore on PostgreSQL, for several nodes sharing
// one database. Same tables and semantics as SqliteDeviceStore. Main thread
// only.
#pragma once

#include "server/device_store.h"
#include "server/pg/pg_db.h"

namespace vx::server {

class PgDeviceStore : public DeviceStore {
 public:
  explicit PgDeviceStore(PgDb& db);

  bool create(const std::string& vxId, const std::string& tokenHash, const DeviceProfile& profile,
              std::int64_t nowMillis) override;
  std::optional<DeviceRecord> find(const std::string& vxId) override;
  std::optional<DeviceRecord> findByTokenHash(const std::string& tokenHash) override;
  void updateProfile(const std::string& vxId, const DeviceProfile& profile) override;
  void setLastSeen(const std::string& vxId, std::int64_t millis) override;
  std::vector<std::string> removeAbsentSince(std::int64_t cutoffMillis, std::size_t max,
                                             const std::function<bool(const std::string&)>& isOnline) override;

 private:
  std::optional<DeviceRecord> readOne(const std::string& query, const std::string& key);
  PgDb& db_;
};

}  // namespace vx::server
