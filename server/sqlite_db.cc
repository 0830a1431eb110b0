// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/sqlite_db.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <vector>

namespace vx::server {

SqliteDb::SqliteDb(const std::string& path) {
  const bool memory = path == ":memory:";
  // Checked before the open, because SQLITE_OPEN_CREATE may create the file.
  const bool existed = !memory && g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied before the close, which frees the handle it belongs to. The destructor
    // does not run when a constructor throws, so each failure path closes the handle itself.
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open database " + path + ": " + msg);
  }
  // SqliteStatement::run() depends on this to tell a UNIQUE or PRIMARY KEY conflict from other
  // constraint failures.
  sqlite3_extended_result_codes(db_, 1);
  try {
    // The journal files inherit the main file's mode, so restrict it before
    // the first write creates them.
    if (!memory && !existed) g_chmod(path.c_str(), 0600);
    execConstant("PRAGMA journal_mode=WAL");
    execConstant("PRAGMA synchronous=NORMAL");
    execConstant("PRAGMA foreign_keys=ON");
    sqlite3_busy_timeout(db_, 5000);
    execConstant(
        "CREATE TABLE IF NOT EXISTS schema_versions ("
        " component TEXT PRIMARY KEY,"
        " version INTEGER NOT NULL)");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteDb::~SqliteDb() {
  // The v2 close tolerates statements not yet finalised and frees the connection after the last of
  // them.
  if (db_) sqlite3_close_v2(db_);
}

std::unique_ptr<SqliteStatement> SqliteDb::prepare(std::string_view sql) {
  return std::make_unique<SqliteStatement>(db_, sql);
}

void SqliteDb::execConstant(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw StoreError(std::string("sqlite exec failed: ") + msg);
  }
}

void SqliteDb::migrate(std::string_view component, std::span<const std::string_view> steps) {
  SqliteStatement read(db_, "SELECT version FROM schema_versions WHERE component = ?1");
  SqliteStatement write(db_,
                        "INSERT INTO schema_versions(component, version) VALUES (?1, ?2)"
                        " ON CONFLICT(component) DO UPDATE SET version = excluded.version");
  std::int64_t version = 0;
  {
    auto q = read.use();
    q.bind(1, component);
    if (q.step()) version = q.integer(0);
  }
  // The stored version is the number of steps applied. With version 1 and two steps, only steps[1]
  // runs and 2 is recorded; a version at or above the step count runs nothing.
  for (std::size_t i = static_cast<std::size_t>(version); i < steps.size(); ++i) {
    Transaction tx(*this);
    std::string sql(steps[i]);
    execConstant(sql.c_str());
    auto q = write.use();
    q.bind(1, component).bind(2, static_cast<std::int64_t>(i + 1));
    q.run();
    tx.commit();
  }
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) { db_.execConstant("BEGIN IMMEDIATE"); }

SqliteDb::Transaction::~Transaction() {
  // Calls sqlite3_exec directly and ignores the result, since execConstant() could throw from a
  // destructor.
  if (!done_) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDb::Transaction::commit() {
  db_.execConstant("COMMIT");
  // Reached only if COMMIT succeeded; after a failed one the destructor still rolls back.
  done_ = true;
}

}  // namespace vx::server
