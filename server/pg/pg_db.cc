// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/pg/pg_db.h"

namespace vx::server {

namespace {

// Any number held by every vexel-server: the key of the migration lock.
constexpr long kMigrationLock = 0x76657865;  // "vexe"

}  // namespace

PgDb::PgDb(const std::string& url) : url_(url) {
  try {
    conn_ = std::make_unique<pqxx::connection>(url_);
  } catch (const std::exception& e) {
    throw StoreError(std::string("cannot connect to PostgreSQL: ") + e.what());
  }
}

void PgDb::ensureOpen() {
  if (conn_ && conn_->is_open()) return;
  try {
    conn_ = std::make_unique<pqxx::connection>(url_);
  } catch (const std::exception& e) {
    throw StoreError(std::string("cannot connect to PostgreSQL: ") + e.what());
  }
}

void PgDb::migrate(std::string_view component, std::span<const std::string_view> steps) {
  transact([&](pqxx::work& tx) {
    // Held until this transaction ends: nodes starting together migrate one
    // after the other, and the later ones find the steps done.
    tx.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
    tx.exec("CREATE TABLE IF NOT EXISTS schema_versions (component TEXT PRIMARY KEY, version INTEGER NOT NULL)");
    const pqxx::result r =
        tx.exec_params("SELECT version FROM schema_versions WHERE component = $1", std::string(component));
    const std::size_t done = r.empty() ? 0 : r[0][0].as<std::size_t>();
    for (std::size_t i = done; i < steps.size(); ++i) tx.exec(std::string(steps[i]));
    if (done < steps.size()) {
      tx.exec_params(
          "INSERT INTO schema_versions (component, version) VALUES ($1, $2)"
          " ON CONFLICT (component) DO UPDATE SET version = excluded.version",
          std::string(component), static_cast<long>(steps.size()));
    }
  });
}

}  // namespace vx::server
