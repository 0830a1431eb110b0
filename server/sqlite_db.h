// SPDX-License-Identifier: GPL-3.0-or-later
// SqliteDb: one SQLite database file, opened for the life of the server and
// shared by the stores of every concern (devices now, accounts later). Each
// store brings its own tables through migrate(), which numbers the schema
// steps per component, so components are added without touching each other.
// Main thread only.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "server/sqlite_statement.h"

namespace vx::server {

class SqliteDb {
 public:
  // Opens (creating when missing) the file at path, or a private in-memory
  // database for ":memory:". A new file is made readable by its owner only.
  // Throws StoreError.
  explicit SqliteDb(const std::string& path);
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  ~SqliteDb();

  // A statement compiled once and reused; its text must be a constant.
  std::unique_ptr<SqliteStatement> prepare(std::string_view sql);

  // Brings `component`'s tables up to date: runs, in one transaction each,
  // the steps after the last one already applied. Steps are constant SQL and
  // are only ever appended.
  void migrate(std::string_view component, std::span<const std::string_view> steps);

  // BEGIN IMMEDIATE ... COMMIT, rolled back when the scope ends uncommitted.
  class Transaction {
   public:
    explicit Transaction(SqliteDb& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

   private:
    SqliteDb& db_;
    bool done_ = false;
  };

  sqlite3* handle() const { return db_; }

 private:
  // Runs constant SQL without parameters (schema and pragmas only).
  void execConstant(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace vx::server
